// IsCutShort on real archive files: the block walk of both formats, and the
// files it cannot judge.
#include "extract/ArchiveEnd.h"
#include "ChildRun.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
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

// The walk reads the file a window at a time; with a few hundred small
// entries, headers lie on both sides of every window's end, and a cut
// anywhere must still be found.
TEST(ArchiveEnd, ManySmallEntriesAreWalkedAcrossReadWindows) {
    TempDir temp;
    std::vector<std::pair<std::string, std::string>> files;
    for (unsigned i = 0; i < 400; ++i) {
        files.emplace_back("f" + std::to_string(i), RandomBytes(100 + i * 7 % 300, i));
        WriteFile(temp / ("src/" + files.back().first), files.back().second);
    }
    ASSERT_TRUE(RunRar(temp / "src", "a -m0 '" + temp / "made.rar" + "' f*"));
    const std::string rar5 = ReadFile(temp / "made.rar");
    const std::string rar4 = Rar4Archive(files, true);
    ASSERT_GT(rar5.size(), 100'000u);

    WriteFile(temp / "volume.rar", rar5);
    EXPECT_FALSE(IsCutShort(temp / "volume.rar"));
    WriteFile(temp / "volume.rar", rar4);
    EXPECT_FALSE(IsCutShort(temp / "volume.rar"));
    // Every RAR 5 cut loses the end-of-archive block; a RAR 4 cut inside an
    // entry's data leaves its block running past the end.
    for (std::size_t size = 8; size < rar5.size(); size += 61) {
        WriteFile(temp / "volume.rar", rar5.substr(0, size));
        EXPECT_TRUE(IsCutShort(temp / "volume.rar")) << "RAR 5 cut to " << size << " bytes";
    }
    WriteFile(temp / "volume.rar", CutBy(rar4, 60));
    EXPECT_TRUE(IsCutShort(temp / "volume.rar"));
}

TEST(ArchiveEnd, AVolumeThatSaysMoreFollowIsNoEnd) {
    TempDir temp;
    WriteFile(temp / "src/big.bin", RandomBytes(100000, 33));
    ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v40k '" + temp / "set.rar" + "' big.bin"));
    EXPECT_TRUE(IsCutShort(temp / "set.part1.rar"));
    EXPECT_FALSE(IsCutShort(temp / "set.part3.rar"));
}

// The RAR 5 archive with its end-of-archive block replaced by one whose
// header holds the given bytes (type, flags, ...).
std::string Rar5WithEndHeader(const TempDir &temp, const std::string &endHeader) {
    std::string bytes = Rar5(temp, "");
    bytes.resize(Rar5Blocks(bytes).back().Start);
    return bytes + Rar5Header(endHeader);
}

// Blocks the walk must read as the library does: a file or service header
// carries its data size without the long-block flag, sizes that add up past
// 2^64 end the walk, an end-of-archive block without its flags field (header
// size 2) ends the archive. Each row's verdict comes from a child process, so
// a walk that never ends fails the row instead of hanging the test.
TEST(ArchiveEnd, EveryBlockIsReadAsTheLibraryReadsIt) {
    const std::string wrapping = Rar4WrappingHeader();
    const std::string main = Rar4Signature + Rar4MainHeader(0);
    const std::vector<EndRow> rows = {
        {"RAR 4 header whose sizes wrap, alone",
         [&](const TempDir &) { return Rar4Signature + wrapping; }, true},
        {"RAR 4 header whose sizes wrap, after a main header",
         [&](const TempDir &) { return main + wrapping; }, true},
        {"RAR 4 file without the long-block flag holding it",
         [&](const TempDir &) { return main + Rar4Entry(Rar4FileType, 0, "a.txt", wrapping); },
         false},
        {"the same with an end-of-archive block",
         [&](const TempDir &) {
             return main + Rar4Entry(Rar4FileType, 0, "a.txt", wrapping) + Rar4EndBlock(0);
         },
         false},
        {"RAR 4 service block without the long-block flag holding it",
         [&](const TempDir &) {
             return main + Rar4Entry(Rar4ServiceType, 0, "CMT", wrapping) + Rar4EndBlock(0);
         },
         false},
        {"RAR 4 file without the long-block flag, cut inside its data",
         [&](const TempDir &) {
             return CutBy(main + Rar4Entry(Rar4FileType, 0, "a.txt", wrapping), 1);
         },
         true},
        {"RAR 4 not a volume, its end says more follow",
         [&](const TempDir &) {
             return Rar4Archive({{"b.txt", "b\n"}}, false) + Rar4EndBlock(Rar4MoreVolumes);
         },
         false},
        {"RAR 4 volume, its end says more follow",
         [&](const TempDir &) {
             return Rar4Signature + Rar4MainHeader(Rar4VolumeArchive) +
                    Rar4Entry(Rar4FileType, Rar4LongBlock, "b.txt", "b\n") +
                    Rar4EndBlock(Rar4MoreVolumes);
         },
         true},
        {"RAR 5 end without its flags field",
         [](const TempDir &t) { return Rar5WithEndHeader(t, std::string("\x05\x00", 2)); }, false},
        {"RAR 5 end with flags 0",
         [](const TempDir &t) { return Rar5WithEndHeader(t, std::string("\x05\x00\x00", 3)); },
         false},
        {"RAR 5 end without even its header flags",
         [](const TempDir &t) { return Rar5WithEndHeader(t, "\x05"); }, true},
        {"RAR 5 not a volume, its end says more follow",
         [](const TempDir &t) { return Rar5WithEndHeader(t, std::string("\x05\x00\x01", 3)); },
         false},
    };
    for (const EndRow &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir temp;
        WriteFile(temp / "volume.rar", row.bytes(temp));
        EXPECT_EQ(InChild([&] { return IsCutShort(temp / "volume.rar") ? "cut" : "whole"; }),
                  row.cutShort ? "cut" : "whole");
    }
}

TEST(ArchiveEnd, WhatCannotBeReadIsNotJudged) {
    TempDir temp;
    EXPECT_FALSE(IsCutShort(temp / "absent.rar"));
    EXPECT_FALSE(IsCutShort(temp.Str()));
}

} // namespace
} // namespace extract::test
