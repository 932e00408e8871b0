// The reader that keeps the archive ahead of the library in the page cache,
// alone on real files and rar-made volumes, and beside a real run. What it
// read is seen through its own counters and through the read call it is
// given; every wait is on a condition.
#include "extract/ReadAhead.h"
#include "RarFixtures.h"
#include "RecordingView.h"
#include "config/InstallerState.h"
#include "extract/ExtractionRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace extract::test {
namespace {

constexpr std::int64_t KiB = 1024;

// Waits for a condition; the guard only keeps a broken reader from hanging
// the test.
bool WaitUntil(const std::function<bool()> &condition) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the reader's read calls saw: each read's file (by path) and offset,
// whether every file read was a regular one, and a read to fail or hold.
struct ReadLog {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::int64_t>> reads;
    bool onlyRegularFiles = true;
    int failFromRead = 0;     // this read (1 = the first) and every later one fail; 0 = none
    int failError = EIO;      // the errno value they fail with
    std::string cachedVolume; // the volume FakeCached takes as cached
    bool holdFirstRead = false;
    bool firstReadHeld = false;
    bool released = false;
    std::condition_variable changed;

    void Reset() {
        const std::lock_guard lock(mutex);
        reads.clear();
        onlyRegularFiles = true;
        failFromRead = 0;
        failError = EIO;
        cachedVolume.clear();
        holdFirstRead = firstReadHeld = released = false;
    }
};
ReadLog *readLog = nullptr;

std::string PathOf(int fd) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

ssize_t RecordingRead(int fd, void *buffer, std::size_t count, off_t offset) {
    std::unique_lock lock(readLog->mutex);
    struct stat st {};
    readLog->onlyRegularFiles &= fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    readLog->reads.emplace_back(PathOf(fd), offset);
    const int number = static_cast<int>(readLog->reads.size());
    if (number == 1 && readLog->holdFirstRead) {
        readLog->firstReadHeld = true;
        readLog->changed.notify_all();
        readLog->changed.wait(lock, [] { return readLog->released; });
    }
    if (readLog->failFromRead != 0 && number >= readLog->failFromRead) {
        errno = readLog->failError;
        return -1;
    }
    return pread(fd, buffer, count, offset);
}

bool FakeCached(int fd, off_t, std::size_t) {
    const std::lock_guard lock(readLog->mutex);
    return PathOf(fd) == readLog->cachedVolume;
}

class ReaderOnVolumes : public ::testing::Test {
  protected:
    void SetUp() override {
        readLog = &log;
        fs::create_directories(temp / "src");
        WriteFile(temp / "src/big.bin", RandomBytes(200 * KiB, 5));
        ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v64k '" + temp / "set.rar" + "' big.bin"));
        for (int part = 1; fs::exists(Volume(part)); ++part)
            volumeSizes.push_back(static_cast<std::int64_t>(fs::file_size(Volume(part))));
    }
    void TearDown() override { readLog = nullptr; }

    std::string Volume(int part) const {
        return temp / ("set.part" + std::to_string(part) + ".rar");
    }
    std::int64_t SizeOfFirst(std::size_t volumes) const {
        std::int64_t total = 0;
        for (std::size_t at = 0; at < volumes; ++at)
            total += volumeSizes[at];
        return total;
    }
    ReadAheadOptions Options(std::int64_t window, std::size_t chunk = 16 * KiB) const {
        ReadAheadOptions options;
        options.Window = window;
        options.Chunk = chunk;
        options.Poll = std::chrono::milliseconds(1);
        options.Read = &RecordingRead;
        return options;
    }
    LibraryPosition At(const std::atomic<std::int64_t> &position) const {
        return [&position] { return std::optional<std::int64_t>(position.load()); };
    }
    void Hide(int part) const { fs::rename(Volume(part), Volume(part) + ".hidden"); }
    static bool Finishes(const ReadAhead &reader) {
        return WaitUntil([&] { return reader.CurrentPhase() == ReadAhead::Phase::Finished; });
    }

    TempDir temp;
    ReadLog log;
    std::vector<std::int64_t> volumeSizes;
    std::atomic<std::int64_t> position{0};
};

TEST_F(ReaderOnVolumes, ReadsEveryVolumeOnceInOrder) {
    ASSERT_GE(volumeSizes.size(), 3u);
    position = 1 << 30;
    const ReadAhead reader(Volume(1), At(position), Options(1 << 30));

    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.BytesCovered(), SizeOfFirst(volumeSizes.size()));
    // One stream: each volume a chunk at a time from its start to its end
    // (the last read finds the end), then the next one.
    std::vector<std::pair<std::string, std::int64_t>> expected;
    for (std::size_t part = 1; part <= volumeSizes.size(); ++part) {
        const std::int64_t size = volumeSizes[part - 1];
        for (std::int64_t offset = 0; offset < size; offset += 16 * KiB)
            expected.emplace_back(Volume(static_cast<int>(part)), offset);
        expected.emplace_back(Volume(static_cast<int>(part)), size);
    }
    EXPECT_EQ(log.reads, expected);
}

// A volume found in the page cache counts as passed without being read
// again; the end of it is still found by a read.
TEST_F(ReaderOnVolumes, PassesOverWhatIsCached) {
    log.cachedVolume = Volume(1);
    position = 1 << 30;
    ReadAheadOptions options = Options(1 << 30);
    options.IsCached = &FakeCached;
    const ReadAhead reader(Volume(1), At(position), options);

    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.BytesCovered(), SizeOfFirst(volumeSizes.size()));
    ASSERT_FALSE(log.reads.empty());
    EXPECT_EQ(log.reads.front(), std::make_pair(Volume(1), volumeSizes[0]));
    EXPECT_EQ(log.reads[1], std::make_pair(Volume(2), std::int64_t{0}));
}

TEST(InPageCache, TellsWrittenPagesFromPagesPastTheEnd) {
    TempDir temp;
    const std::string file = temp.Write("data.bin", RandomBytes(64 * KiB, 3));
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(InPageCache(fd, 0, 64 * KiB));
    EXPECT_TRUE(InPageCache(fd, 1000, 5000)); // an offset off a page boundary
    EXPECT_FALSE(InPageCache(fd, 60 * KiB, 64 * KiB));
    close(fd);
}

TEST_F(ReaderOnVolumes, StaysAWindowAheadOfThePosition) {
    const std::int64_t window = 40 * KiB;
    const ReadAhead reader(Volume(1), At(position), Options(window));

    // Positions within the first volume, then one whose window reaches into
    // the next volumes, then the end.
    for (const std::int64_t at : {std::int64_t{0}, 10 * KiB, 50 * KiB, SizeOfFirst(2) - 5 * KiB}) {
        position = at;
        ASSERT_TRUE(WaitUntil([&] {
            return reader.CurrentPhase() == ReadAhead::Phase::AheadOfLibrary &&
                   reader.BytesCovered() == at + window;
        })) << "position "
            << at << ": " << reader.BytesCovered() << " read";
    }
    position = SizeOfFirst(volumeSizes.size());
    ASSERT_TRUE(Finishes(reader));
    EXPECT_EQ(reader.BytesCovered(), SizeOfFirst(volumeSizes.size()));
}

TEST_F(ReaderOnVolumes, StopsWithinOneChunk) {
    log.holdFirstRead = true;
    position = 1 << 30;
    std::optional<ReadAhead> reader;
    reader.emplace(Volume(1), At(position), Options(1 << 30));
    {
        std::unique_lock lock(log.mutex);
        log.changed.wait(lock, [&] { return log.firstReadHeld; });
    }
    reader->RequestStop();
    {
        const std::lock_guard lock(log.mutex);
        log.released = true;
    }
    log.changed.notify_all();
    reader.reset();

    EXPECT_EQ(log.reads.size(), 1u);
}

TEST_F(ReaderOnVolumes, StopsWhileAheadOfTheLibrary) {
    std::optional<ReadAhead> reader;
    reader.emplace(Volume(1), At(position), Options(16 * KiB));
    ASSERT_TRUE(
        WaitUntil([&] { return reader->CurrentPhase() == ReadAhead::Phase::AheadOfLibrary; }));
    reader.reset();
    EXPECT_EQ(log.reads.size(), 1u);
}

// A volume that is no regular file ends the reader before it, whether it is
// the first one or a later one, and whatever the window allows.
TEST_F(ReaderOnVolumes, ReadsNoPipeOrDevice) {
    struct Row {
        const char *what;
        int replacedPart;
        std::function<void(const std::string &)> replace;
    };
    const std::vector<Row> rows = {
        {"first volume a named pipe", 1,
         [](const std::string &path) { mkfifo(path.c_str(), 0600); }},
        {"second volume a named pipe", 2,
         [](const std::string &path) { mkfifo(path.c_str(), 0600); }},
        {"second volume a link to a device", 2,
         [](const std::string &path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string moved = Volume(row.replacedPart) + ".kept";
        fs::rename(Volume(row.replacedPart), moved);
        row.replace(Volume(row.replacedPart));
        position = 1 << 30;
        {
            const ReadAhead reader(Volume(1), At(position), Options(1 << 30));
            ASSERT_TRUE(Finishes(reader));
            EXPECT_EQ(reader.BytesCovered(), SizeOfFirst(row.replacedPart - 1));
        }
        EXPECT_TRUE(log.onlyRegularFiles);
        fs::remove(Volume(row.replacedPart));
        fs::rename(moved, Volume(row.replacedPart));
        log.Reset();
    }
}

// Its own failures end the reader quietly: nothing thrown, nothing more read.
TEST_F(ReaderOnVolumes, EndsQuietlyOnItsOwnFailures) {
    struct Row {
        const char *what;
        std::function<void()> prepare;
        bool positionKnown;
        std::int64_t expectedRead;
    };
    const std::int64_t chunk = 16 * KiB;
    const std::vector<Row> rows = {
        {"first read fails", [&] { log.failFromRead = 1; }, true, 0},
        {"read fails mid-volume", [&] { log.failFromRead = 3; }, true, 2 * chunk},
        {"second volume gone", [&] { Hide(2); }, true, volumeSizes[0]},
        {"first volume gone", [&] { Hide(1); }, true, 0},
        {"position unknown", [] {}, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        row.prepare();
        position = 1 << 30;
        const LibraryPosition unknown = [] { return std::optional<std::int64_t>(); };
        const ReadAhead reader(Volume(1), row.positionKnown ? At(position) : unknown,
                               Options(1 << 30, chunk));
        ASSERT_TRUE(Finishes(reader));
        EXPECT_EQ(reader.BytesCovered(), row.expectedRead);
        log.Reset();
        for (int part = 1; part <= static_cast<int>(volumeSizes.size()); ++part)
            if (fs::exists(Volume(part) + ".hidden"))
                fs::rename(Volume(part) + ".hidden", Volume(part));
    }
}

// A read the medium failed is kept: the volume, where the read began, the
// error. A failure that is no medium's, and a volume gone before its open
// (a missing file, which the library says itself), are not.
TEST_F(ReaderOnVolumes, KeepsTheReadTheMediumFailed) {
    struct Row {
        const char *what;
        std::function<void()> prepare;
        std::optional<FailedRead> expected;
    };
    const std::int64_t chunk = 16 * KiB;
    // Reads of the first volume: a chunk at a time, then the one that finds its end.
    const int firstVolumeReads = static_cast<int>((volumeSizes[0] + chunk - 1) / chunk) + 1;
    const std::vector<Row> rows = {
        {"input/output error mid-volume", [&] { log.failFromRead = 3; },
         FailedRead{Volume(1), 2 * chunk, EIO}},
        {"first read fails", [&] { log.failFromRead = 1; }, FailedRead{Volume(1), 0, EIO}},
        {"medium gone at the start of the second volume",
         [&] {
             log.failFromRead = firstVolumeReads + 1;
             log.failError = ENOTCONN;
         },
         FailedRead{Volume(2), 0, ENOTCONN}},
        {"a failure that is no medium's",
         [&] {
             log.failFromRead = 3;
             log.failError = EINVAL;
         },
         std::nullopt},
        {"second volume gone", [&] { Hide(2); }, std::nullopt},
        {"no failure", [] {}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        row.prepare();
        position = 1 << 30;
        {
            const ReadAhead reader(Volume(1), At(position), Options(1 << 30, chunk));
            ASSERT_TRUE(Finishes(reader));
            const std::optional<FailedRead> kept = reader.MediumFailure();
            ASSERT_EQ(kept.has_value(), row.expected.has_value());
            if (kept) {
                EXPECT_EQ(kept->Volume, row.expected->Volume);
                EXPECT_EQ(kept->Offset, row.expected->Offset);
                EXPECT_EQ(kept->Error, row.expected->Error);
            }
        }
        log.Reset();
        for (int part = 1; part <= static_cast<int>(volumeSizes.size()); ++part)
            if (fs::exists(Volume(part) + ".hidden"))
                fs::rename(Volume(part) + ".hidden", Volume(part));
    }
}

// Where the library is in a volume: its position less the volumes before;
// nothing for a volume the reader never opened.
TEST_F(ReaderOnVolumes, TellsTheLibrarysOffsetInAVolume) {
    position = 1 << 30;
    const ReadAhead reader(Volume(1), At(position), Options(1 << 30));
    ASSERT_TRUE(Finishes(reader));
    position = volumeSizes[0] + 5 * KiB;
    EXPECT_EQ(reader.LibraryOffsetIn(Volume(1)), volumeSizes[0] + 5 * KiB);
    EXPECT_EQ(reader.LibraryOffsetIn(Volume(2)), 5 * KiB);
    EXPECT_EQ(reader.LibraryOffsetIn(Volume(1) + ".other"), std::nullopt);
}

// The position the run gives: what the calling thread reads counts, what
// another thread reads does not.
TEST(ReadsOfThisThread, CountsTheCallingThreadsReadsOnly) {
    TempDir temp;
    const std::string file = temp.Write("data.bin", RandomBytes(300 * KiB, 9));
    const LibraryPosition position = ReadsOfThisThread();
    ASSERT_TRUE(position());
    const std::int64_t before = *position();

    std::thread([&] { (void)ReadFile(file); }).join();
    const std::int64_t afterOtherThread = *position();
    (void)ReadFile(file);
    const std::int64_t afterOwnRead = *position();

    EXPECT_LT(afterOtherThread - before, 300 * KiB);
    EXPECT_GE(afterOwnRead - afterOtherThread, 300 * KiB);
}

// A reader that fails, at once or mid-volume, leaves the run as it is: the
// same files, the same reports.
TEST_F(ReaderOnVolumes, ItsFailuresChangeNothingForTheRun) {
    config::InstallerState.ArchivePath = Volume(1);
    const auto runWith = [&](int failFromRead) {
        log.Reset();
        log.failFromRead = failFromRead;
        const std::string destination = temp / ("dest" + std::to_string(failFromRead));
        fs::create_directories(destination);
        config::InstallerState.DestinationFolder = destination;
        RecordingView view;
        RunExtraction(view, UnrarLibrary(), Options(1 << 30));
        EXPECT_EQ(ReadTree(destination), ReadTree(temp / "src"))
            << "failing from read " << failFromRead;
        return view.Log;
    };
    const std::vector<std::string> untroubled = runWith(0);
    EXPECT_EQ(runWith(1), untroubled);
    EXPECT_EQ(runWith(2), untroubled);
}

} // namespace
} // namespace extract::test
