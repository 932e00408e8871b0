// The room an installation needs, the sizes people read, and the check on
// real file systems: a tmpfs of a given size and number of files.
#include "extract/NeededRoom.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <vector>

namespace extract::test {
namespace {

// This is the block size handed to RoomNeededFor, and every size below is counted in whole
// multiples of it.
constexpr std::uint64_t Block = 4096;

ArchiveEntry File(const std::string &path, std::uint64_t size) {
    return {path, EntryKind::File, size};
}
ArchiveEntry Folder(const std::string &path) {
    return {path, EntryKind::Folder, 0};
}

// In the implied-folders row, d/e/a, d/e/b and d/c imply folders d and d/e. The three one-byte
// files take a block each and the two folders one each: 5 blocks and 5 entries. The 4 GiB row
// shows the sum kept in 64 bits, and the hard link h adds neither a block nor an entry.
TEST(NeededRoom, WholeBlocksForEachFileAndOnePerFolder) {
    struct Row {
        const char *what;
        std::vector<ArchiveEntry> entries;
        std::uint64_t bytes, files;
    };
    const std::vector<Row> rows = {
        {"nothing", {}, 0, 0},
        {"an empty file takes no block", {File("a", 0)}, 0, 1},
        {"one byte takes a block", {File("a", 1)}, Block, 1},
        {"a block exactly", {File("a", Block)}, Block, 1},
        {"a byte over", {File("a", Block + 1)}, 2 * Block, 1},
        {"4 GiB and a byte", {File("a", (1ull << 32) + 1)}, (1ull << 32) + Block, 1},
        {"a stored folder", {Folder("d")}, Block, 1},
        {"folders the paths imply, once each",
         {File("d/e/a", 1), File("d/e/b", 1), File("d/c", 1)},
         3 * Block + 2 * Block,
         5},
        {"a folder both stored and implied", {Folder("d"), File("d/a", 1)}, 2 * Block, 2},
        {"a symbolic link takes its target's length",
         {{"l", EntryKind::SymbolicLink, 5}},
         Block,
         1},
        {"a hard link takes nothing of its own",
         {File("a", 10), {"h", EntryKind::HardLink, 10}},
         Block,
         1},
        {"leading slashes and dots are dropped", {File("/./d/a", 1), Folder("d")}, 2 * Block, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // With no destination given, every entry counts as new.
        const RoomNeeded needed = RoomNeededFor(row.entries, Block);
        EXPECT_EQ(needed.Bytes, row.bytes);
        EXPECT_EQ(needed.Files, row.files);
    }
}

TEST(NeededRoom, WhatTheDestinationHoldsCounts) {
    const TempDir temp;
    WriteFile(temp / "dest/d/old.bin", RandomBytes(3 * Block, 5));
    WriteFile(temp / "dest/d/keep.txt", "x");
    WriteFile(temp / "outside.bin", RandomBytes(3 * Block, 6));
    const std::string dest = temp / "dest";
    // "d" exists, old.bin gives back its three blocks, a new file takes one.
    const std::vector<ArchiveEntry> entries = {Folder("d"), File("d/old.bin", 2 * Block),
                                               File("d/new.bin", 1)};
    // With dest given, what is already there changes the sum. Folder d exists and costs nothing.
    // old.bin's 2 new blocks are met by the 3 its old copy frees. Only new.bin adds a block and an
    // entry.
    RoomNeeded needed = RoomNeededFor(entries, Block, dest);
    EXPECT_EQ(needed.Bytes, 0u); // 3 blocks needed, 3 given back
    EXPECT_EQ(needed.Files, 1u);
    // A path that climbs out of the destination replaces nothing there.
    needed = RoomNeededFor({File("../outside.bin", Block)}, Block, dest);
    // outside.bin already holds 3 blocks beside dest, yet this entry is charged its full block and
    // one file.
    EXPECT_EQ(needed.Bytes, Block);
    EXPECT_EQ(needed.Files, 1u);
}

// The rows show one decimal place in a unit picked from scale, GB being the largest and KB the
// smallest; up chooses rounding up over down. 2^30+1 bytes reads 1.1 GB rounded up and 1.0 GB
// down, and 1 byte rounded up reads 0.1 KB. A scale of 1000 KiB already moves to MB. One byte less
// stays in KB, where 999.999 KiB rounds up to 1000.0 KB.
TEST(NeededRoom, SizesAsPeopleReadThem) {
    struct Row {
        std::uint64_t bytes, scale;
        bool up;
        const char *text;
    };
    const std::vector<Row> rows = {
        {1ull << 30, 1ull << 30, true, "1.0 GB"},
        {(1ull << 30) + 1, 1ull << 30, true, "1.1 GB"},
        {(1ull << 30) + 1, 1ull << 30, false, "1.0 GB"},
        {(1ull << 30) - 1, 1ull << 30, false, "0.9 GB"},
        {5ull << 40, 5ull << 40, true, "5120.0 GB"},
        {1536ull << 10, 1536ull << 10, true, "1.5 MB"},
        {0, 1ull << 20, false, "0.0 MB"},
        {4096, 4096, true, "4.0 KB"},
        {1, 1, true, "0.1 KB"},
        {1000ull << 10, 1000ull << 10, true, "1.0 MB"},
        {(1000ull << 10) - 1, (1000ull << 10) - 1, true, "1000.0 KB"},
        {1000ull << 20, 1000ull << 20, false, "0.9 GB"},
    };
    // Streaming row.bytes names the failing row, since these rows carry no label.
    for (const Row &row : rows)
        EXPECT_EQ(SizeText(row.bytes, row.scale, row.up), row.text) << row.bytes;
}

// A tmpfs mounted below a temporary folder for one test (root only).
class Tmpfs {
  public:
    Tmpfs(const TempDir &temp, const std::string &options) : path_(temp / "fs") {
        std::filesystem::create_directory(path_);
        // mounted_ records whether mount succeeded, so the test can skip without root and the
        // destructor unmounts only what this object mounted.
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Tmpfs() {
        // MNT_DETACH detaches the mount even while something still has it open, and this happens
        // before the TempDir declared earlier removes the folder.
        if (mounted_)
            umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string &Path() const { return path_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

TEST(NeededRoom, ShortageOnAFileSystemOfFixedSize) {
    const TempDir temp;
    // size=1m gives 256 blocks of 4096 bytes, and nr_inodes=20 caps how many files and folders
    // fit.
    const Tmpfs fs(temp, "size=1m,nr_inodes=20");
    if (!fs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string &dest = fs.Path();
    // 256 blocks of room, 20 files (the root folder takes one).
    EXPECT_EQ(RoomShortage({File("a", 200 * Block)}, dest), std::nullopt);
    EXPECT_EQ(RoomShortage({File("a", 256 * Block)}, dest), std::nullopt);
    // One byte over 256 blocks needs 257 blocks. SizeText shows that rounded up as 1.1 MB against
    // 1.0 MB free.
    EXPECT_EQ(RoomShortage({File("a", 256 * Block + 1)}, dest),
              "Not enough room in " + dest +
                  ": the installation needs 1.1 MB, and 1.0 MB is free.");
    // At 3 GiB the scale is GB, so the 1 MiB that is free reads as 0.0 GB.
    EXPECT_EQ(RoomShortage({File("a", 3ull << 30)}, dest),
              "Not enough room in " + dest +
                  ": the installation needs 3.0 GB, and 0.0 GB is free.");
    std::vector<ArchiveEntry> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(File("f" + std::to_string(i), 0));
    // 25 empty files need no blocks but do need 25 entries, against the 19 left after the root
    // folder.
    EXPECT_EQ(RoomShortage(many, dest),
              "Not enough room in " + dest +
                  ": the installation needs room for 25 files and folders, and the file system "
                  "can take 19 more.");
    // Files the installation replaces count as room: a second copy over the
    // first fits where two would not.
    WriteFile(dest + "/a", RandomBytes(200 * Block, 9));
    // a now holds 200 of the 256 blocks. A new a frees those 200 and fits, while b needs 200 more
    // where only 56 remain.
    EXPECT_EQ(RoomShortage({File("a", 200 * Block)}, dest), std::nullopt);
    EXPECT_NE(RoomShortage({File("b", 200 * Block)}, dest), std::nullopt);
}

TEST(NeededRoom, NoCheckWhereTheFiguresCannotTell) {
    const TempDir temp;
    // ramfs reports no room at all and takes whatever is written.
    std::filesystem::create_directory(temp / "ram");
    if (mount("ramfs", (temp / "ram").c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "mounting a ramfs needs root";
    // Even 1 TiB gives no shortage on ramfs, and a destination that does not exist gives none
    // either.
    const std::optional<std::string> shortage = RoomShortage({File("a", 1ull << 40)}, temp / "ram");
    // The ramfs is unmounted right after the check and before any expectation, so it is gone
    // before TempDir removes its folder.
    umount2((temp / "ram").c_str(), MNT_DETACH);
    EXPECT_EQ(shortage, std::nullopt);
    EXPECT_EQ(RoomShortage({File("a", 1ull << 40)}, temp / "missing"), std::nullopt);
}

} // namespace
} // namespace extract::test
