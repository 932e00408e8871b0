// Main of the extraction tests: the character type made UTF-8 at start-up, as
// every program that extracts does, whatever locale ctest starts it in.
#include "extract/ArchiveLibrary.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    extract::UseUtf8CharacterType();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
