// Existence tests and the non-blocking file reader: only regular files count.
#include "platform/SystemServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The regular file and the link that resolves to it must be found. The FIFO, the link to it, the
// dangling link, the folder, /dev/null and the empty path must not, and ReadWholeFile must agree
// with FileExists on every row.
TEST(SystemServices, OnlyRegularFilesExistAsFiles) {
    testsupport::TempDir dir;
    const std::string file = dir.Write("file.txt", "bytes");
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(file, dir / "to-file");
    fs::create_symlink(fifo, dir / "to-pipe");
    fs::create_symlink(dir / "absent", dir / "dangling");
    const struct {
        std::string path;
        bool exists;
    } rows[] = {
        {file, true},
        {dir / "to-file", true},
        {fifo, false},
        {dir / "to-pipe", false},
        {dir / "dangling", false},
        {dir.Str(), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(platform::FileExists(row.path), row.exists);
        // Opening a pipe nobody writes to returns at once, and reads as missing.
        EXPECT_EQ(platform::ReadWholeFile(row.path).has_value(), row.exists);
    }
}

// Reads are cut at the end of the file. Offset 8 with count 5 gives "89", an offset of 10 or more
// gives "", and a file that did not open reads as "" too.
TEST(SystemServices, ReadOnlyFileReadsRanges) {
    testsupport::TempDir dir;
    const platform::ReadOnlyFile file(dir.Write("data", "0123456789"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(file.ReadAt(2, 3), "234");
    EXPECT_EQ(file.ReadAt(8, 5), "89");
    EXPECT_EQ(file.ReadAt(10, 1), "");
    EXPECT_EQ(file.ReadAt(1u << 31, 1), "");
    const platform::ReadOnlyFile missing(dir / "absent");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.ReadAt(0, 4), "");
    EXPECT_EQ(platform::ReadWholeFile(dir / "data"), "0123456789");
}

} // namespace
