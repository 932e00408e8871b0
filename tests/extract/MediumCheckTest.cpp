// A failing medium told apart from a damaged archive: what the reader kept
// and a read of the range again, against where the library stopped; and a
// whole run over a damaged entry, its medium sound or failing there.
#include "extract/MediumCheck.h"
#include "RarFixtures.h"
#include "RecordingView.h"
#include "config/InstallerState.h"
#include "extract/ArchiveLibrary.h"
#include "extract/ExtractionRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace extract::test {
namespace {

constexpr std::int64_t MiB = std::int64_t{1} << 20;

// The place where reads fail and how: a read of the volume that reaches into
// [FailFrom, FailTo) returns the bytes before FailFrom, or fails with Error
// when it starts there. One at a time: the read calls below are plain
// functions.
struct MediumFault {
    std::string Volume; // empty: every read succeeds
    std::int64_t FailFrom = 0;
    int Error = EIO;
    std::int64_t FailTo = INT64_MAX;
};
MediumFault fault;

std::string PathOf(int fd) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

ssize_t FaultyRead(int fd, void *buffer, std::size_t count, off_t offset) {
    if (!fault.Volume.empty() && PathOf(fd) == fault.Volume &&
        offset + static_cast<off_t>(count) > fault.FailFrom && offset < fault.FailTo) {
        if (offset < fault.FailFrom)
            return pread(fd, buffer, static_cast<std::size_t>(fault.FailFrom - offset), offset);
        errno = fault.Error;
        return -1;
    }
    return pread(fd, buffer, count, offset);
}

bool EverythingCached(int, off_t, std::size_t) {
    return true;
}

// Two volumes of 3 MB, stored: one 6 MB entry.
class MediumCheckOnVolumes : public ::testing::Test {
  protected:
    void SetUp() override {
        fault = {};
        fs::create_directories(temp / "src");
        WriteFile(temp / "src/big.bin", RandomBytes(6 * MiB, 7));
        ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v3m '" + temp / "set.rar" + "' big.bin"));
    }
    void TearDown() override { fault = {}; }

    std::string Volume(int part) const {
        return temp / ("set.part" + std::to_string(part) + ".rar");
    }
    ReadAheadOptions Options(bool cached) const {
        ReadAheadOptions options;
        options.Window = 1 << 30;
        options.Chunk = 256 * 1024;
        options.Poll = std::chrono::milliseconds(1);
        options.Read = &FaultyRead;
        options.IsCached = cached ? &EverythingCached : nullptr;
        return options;
    }
    static void WaitForEnd(const ReadAhead &reader) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reader.CurrentPhase() != ReadAhead::Phase::Finished &&
               std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(reader.CurrentPhase(), ReadAhead::Phase::Finished);
    }

    TempDir temp;
};

// The reader's failed read counts where the library stopped (within the
// reach either way) in the volume it failed in; the range read again is
// sound in every row, so only what the reader kept can say a read error.
TEST_F(MediumCheckOnVolumes, WeighsTheReadersFailedReadAgainstTheLibrarysPlace) {
    struct Row {
        const char *what;
        int failingPart;
        std::int64_t failFrom;
        std::int64_t libraryPosition; // the library's reads, every volume counted
        int askedPart;                // the volume the library failed in
        int expected;
    };
    const std::int64_t firstSize = static_cast<std::int64_t>(fs::file_size(Volume(1)));
    const std::vector<Row> rows = {
        {"failed where the library stopped", 1, 2 * MiB, 2 * MiB, 1, ReadFailed},
        {"failed within the reach ahead", 1, 2 * MiB, MiB + 1, 1, ReadFailed},
        {"failed within the reach behind", 1, MiB, 2 * MiB, 1, ReadFailed},
        {"failed beyond the reach ahead", 1, 2 * MiB + 512 * 1024, MiB, 1, BadData},
        {"failed long before the library's place", 1, 0, 2 * MiB + 1, 1, BadData},
        {"failed in the next volume", 2, 0, firstSize, 1, BadData},
        {"failed in the earlier volume", 1, 2 * MiB, firstSize + MiB, 2, BadData},
        {"failed in the second volume where the library stopped", 2, MiB, firstSize + MiB, 2,
         ReadFailed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fault = {Volume(row.failingPart), row.failFrom, EIO};
        std::atomic<std::int64_t> position{1 << 30};
        const ReadAhead reader(
            Volume(1), [&] { return std::optional<std::int64_t>(position); }, Options(false));
        WaitForEnd(reader);
        ASSERT_TRUE(reader.MediumFailure());
        position = row.libraryPosition;
        fault = {}; // the medium reads again: only the reader's failed read can tell
        const MediumCheck check(reader, &FaultyRead);
        EXPECT_EQ(check.CodeToSay(BadData, Volume(row.askedPart)), row.expected);
        // Only a failed check is weighed.
        EXPECT_EQ(check.CodeToSay(WriteFailed, Volume(row.askedPart)), WriteFailed);
    }
}

// A cached archive: the reader passes over it and keeps nothing, and the
// range where the library stopped is read again. Only a medium's error
// counts, and only within the reach.
TEST_F(MediumCheckOnVolumes, ReadsTheRangeAgainWhereTheReaderSawNothing) {
    struct Row {
        const char *what;
        std::int64_t failFrom;
        std::int64_t failTo;
        int error;
        int expected;
    };
    const std::int64_t stopped = MiB + MiB / 2;
    const std::vector<Row> rows = {
        {"the medium fails where the library stopped", stopped, INT64_MAX, EIO, ReadFailed},
        {"the medium is gone", stopped + 4096, INT64_MAX, ENOTCONN, ReadFailed},
        {"a failure that is no medium's", stopped, INT64_MAX, EINVAL, BadData},
        {"the medium fails beyond the reach", stopped + MiB + 4096, INT64_MAX, EIO, BadData},
        {"the medium fails before the reach", stopped - MiB - 8192, stopped - MiB - 4096, EIO,
         BadData},
        {"the medium fails just within the reach", stopped - MiB, stopped - MiB + 4096, EIO,
         ReadFailed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fault = {};
        std::atomic<std::int64_t> position{1 << 30};
        const ReadAhead reader(
            Volume(1), [&] { return std::optional<std::int64_t>(position); }, Options(true));
        WaitForEnd(reader);
        ASSERT_FALSE(reader.MediumFailure());
        position = stopped;
        fault = {Volume(1), row.failFrom, row.error, row.failTo};
        EXPECT_EQ(MediumCheck(reader, &FaultyRead).CodeToSay(BadData, Volume(1)), row.expected);
    }
}

// A whole run over an entry damaged on the archive (one byte flipped in its
// data): a medium that reads it says a checksum error, a medium that fails
// there a read error; the entry before stays whole either way.
TEST(MediumCheckInARun, SaysReadErrorOnlyWhereTheMediumFails) {
    TempDir temp;
    fs::create_directories(temp / "src");
    const std::string first = RandomBytes(512 * 1024, 3);
    WriteFile(temp / "src/a.bin", first);
    WriteFile(temp / "src/b.bin", RandomBytes(MiB, 4));
    WriteFile(temp / "src/c.bin", RandomBytes(4 * MiB, 5));
    const std::string archive = temp / "data.rar";
    ASSERT_TRUE(RunRar(temp / "src", "a -m0 '" + archive + "' a.bin b.bin c.bin"));
    // A byte in the middle of b.bin's data; the library stops at its end.
    const std::int64_t damaged = MiB;
    std::string bytes = ReadFile(archive);
    bytes[static_cast<std::size_t>(damaged)] ^= 0x5a;
    WriteFile(archive, bytes);
    config::InstallerState.ArchivePath = archive;

    struct Row {
        const char *what;
        MediumFault fault;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"sound medium", {}, "CRC error"},
        {"the medium fails at the damaged byte", {archive, damaged, EIO}, "Read error"},
        {"the medium fails in a later entry", {archive, 4 * MiB, EIO}, "CRC error"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fault = row.fault;
        const std::string destination = temp / ("dest-" + std::to_string(&row - rows.data()));
        fs::create_directories(destination);
        config::InstallerState.DestinationFolder = destination;
        RecordingView view;
        ReadAheadOptions options = DefaultReadAheadOptions();
        options.Read = &FaultyRead;
        RunExtraction(view, UnrarLibrary(), options);
        fault = {};
        EXPECT_EQ(view.Errors, std::vector<std::string>{row.expected});
        EXPECT_EQ(view.Titles.back(), "Done!");
        EXPECT_EQ(ReadFile(destination + "/a.bin"), first);
        EXPECT_FALSE(fs::exists(destination + "/b.bin"));
    }
}

} // namespace
} // namespace extract::test
