// EntryWalk: the entries read on a thread of their own, handed over once.
#include "extract/EntryWalk.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace extract::test {
namespace {

// A hang guard only: the walk of a small archive takes milliseconds.
constexpr std::chrono::milliseconds Generous{30000};

std::string Archive(const TempDir &temp, const std::string &name, int files) {
    for (int i = 0; i < files; ++i)
        WriteFile(temp / ("src/f" + std::to_string(i)), RandomBytes(100 + i, i));
    std::filesystem::create_directory(temp / "out");
    if (!RunRar(temp / "src", "a -m0 '" + temp / ("out/" + name) + "' ."))
        return "rar failed";
    return temp / ("out/" + name);
}

TEST(EntryWalk, HandsOverTheEntriesOfTheArchiveLastStarted) {
    const TempDir temp;
    const std::string small = Archive(temp, "small.rar", 2);
    const std::string larger = Archive(temp, "larger.rar", 7);
    EntryWalk walk;
    walk.Start(small);
    walk.Start(larger);
    const auto entries = walk.Await(Generous);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 7u);
    // Handed over once: the walk is forgotten, and the next start reads again.
    EXPECT_FALSE(walk.Await(Generous));
    walk.Start(larger);
    walk.Start(larger);
    ASSERT_TRUE(walk.Await(Generous));
}

TEST(EntryWalk, NothingWithoutAWalkOrWhenTheEntriesAreUnknown) {
    EntryWalk idle;
    EXPECT_FALSE(idle.Await(Generous));
    const TempDir temp;
    EntryWalk walk;
    walk.Start(temp.Write("data.rar", "not an archive"));
    EXPECT_FALSE(walk.Await(Generous));
}

} // namespace
} // namespace extract::test
