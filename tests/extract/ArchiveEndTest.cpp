// IsCutShort on real archive files: the block walk of both formats, and the
// files it cannot judge.
#include "extract/ArchiveEnd.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace extract::test {
namespace {

struct EndRow {
    const char *what;
    std::function<std::string(const TempDir &temp)> bytes;
    bool cutShort;
};

std::string Rar5(const TempDir &temp, const std::string &options) {
    WriteFile(temp / "src/a.bin", RandomBytes(3000, 31));
    WriteFile(temp / "src/b.txt", "b\n");
    std::filesystem::remove(temp / "made.rar");
    if (!RunRar(temp / "src", "a -m0 " + options + " '" + temp / "made.rar" + "' a.bin b.txt"))
        return "rar failed";
    return ReadFile(temp / "made.rar");
}

std::string Rar4(bool endBlock) {
    return Rar4Archive({{"a.bin", RandomBytes(3000, 32)}, {"b.txt", "b\n"}}, endBlock);
}

std::string CutBy(std::string bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

TEST(ArchiveEnd, WalksTheBlocksToTheEndOfArchiveBlock) {
    const std::string stub(5000, 'X'); // a self-extractor's program before the archive
    const std::vector<EndRow> rows = {
        {"RAR 5 whole", [](const TempDir &t) { return Rar5(t, ""); }, false},
        {"RAR 5 without its last byte", [](const TempDir &t) { return CutBy(Rar5(t, ""), 1); },
         true},
        {"RAR 5 cut inside the data", [](const TempDir &t) { return CutBy(Rar5(t, ""), 1500); },
         true},
        {"RAR 5 behind a program, whole", [&](const TempDir &t) { return stub + Rar5(t, ""); },
         false},
        {"RAR 5 behind a program, cut",
         [&](const TempDir &t) { return stub + CutBy(Rar5(t, ""), 1); }, true},
        {"RAR 5 with a recovery record", [](const TempDir &t) { return Rar5(t, "-rr5%"); }, false},
        {"RAR 5 headers encrypted: cannot be judged",
         [](const TempDir &t) { return CutBy(Rar5(t, "-hppass"), 1); }, false},
        {"RAR 4 whole", [](const TempDir &) { return Rar4(true); }, false},
        {"RAR 4 without end-of-archive block", [](const TempDir &) { return Rar4(false); }, false},
        {"RAR 4 cut inside the data", [](const TempDir &) { return CutBy(Rar4(false), 1); }, true},
        {"not an archive", [](const TempDir &) { return std::string("plain text\n"); }, false},
        {"empty file", [](const TempDir &) { return std::string(); }, false},
    };
    for (const EndRow &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir temp;
        WriteFile(temp / "volume.rar", row.bytes(temp));
        EXPECT_EQ(IsCutShort(temp / "volume.rar"), row.cutShort);
    }
}

TEST(ArchiveEnd, AVolumeThatSaysMoreFollowIsNoEnd) {
    TempDir temp;
    WriteFile(temp / "src/big.bin", RandomBytes(100000, 33));
    ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v40k '" + temp / "set.rar" + "' big.bin"));
    EXPECT_TRUE(IsCutShort(temp / "set.part1.rar"));
    EXPECT_FALSE(IsCutShort(temp / "set.part3.rar"));
}

TEST(ArchiveEnd, WhatCannotBeReadIsNotJudged) {
    TempDir temp;
    EXPECT_FALSE(IsCutShort(temp / "absent.rar"));
    EXPECT_FALSE(IsCutShort(temp.Str()));
}

} // namespace
} // namespace extract::test
