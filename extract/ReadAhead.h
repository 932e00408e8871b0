#pragma once
// A companion to the extraction run that keeps the part of the archive just
// ahead of the library's reading in the page cache. On a slow medium the
// library reads a block, decodes it and writes it, one after the other; with
// the next blocks already in memory its reads return at once and the run
// takes about the longer of reading and decoding, not their sum.
//
// The reader runs on a thread of its own from construction until destruction.
// It reads the archive once, in order, in bounded chunks into one reused
// buffer: the first volume, then each next one by the names the library opens
// (VolumeAfter), while they are regular files. It never gets more than a
// window ahead of the library's position, so what it read is still cached
// when the library gets there and a large archive does not push the
// desktop's memory out. A range already in the page cache (an archive on a
// local disk read moments ago) is passed over, not copied again.
//
// It only reads; it never opens anything but a regular file (a named pipe or
// a device is checked for before the open, and again on the open file); any
// failure of its own (a missing, vanished or unreadable volume) ends it
// quietly: the library meets and reports the same thing itself. The
// library's calls are not touched. A read the medium failed (IsMediumError)
// is kept as the reader's failed read, for the run to tell a failing medium
// from a damaged archive when the library's check of an entry fails.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace extract {

// How many bytes of the archive (its volumes taken one after the other) the
// library has read so far. Called on the reader's thread, between chunks. It
// may fall behind the truth (the reader then stays a little less far ahead),
// never run ahead of it. Nothing when it cannot tell: the reader ends.
using LibraryPosition = std::function<std::optional<std::int64_t>()>;

// True for the errors of a read that the medium failed, not the file: an
// input/output error (a scratched disc, a dying stick), a device or medium
// that is gone (ENXIO, ENODEV, ENOMEDIUM), a file system whose server or
// process is gone (ENOTCONN, ECONNABORTED, ESTALE, a network that went away).
// A file cut short fails no read: its reads just end.
bool IsMediumError(int error);

// A read of a volume that the medium failed.
struct FailedRead {
    std::string Volume;      // the volume's path, as the reader follows the volumes
    std::int64_t Offset = 0; // where in the volume the failing read began
    int Error = 0;           // the errno value, one IsMediumError takes
};

struct ReadAheadOptions {
    std::int64_t Window = 0; // bytes the reader may be ahead of the position
    std::size_t Chunk = 0;   // bytes per read: the most a stop waits for
    // How often the position is asked while the reader is a window ahead.
    std::chrono::milliseconds Poll{5};
    // The read call (tests put a failing or recording one in its place).
    ssize_t (*Read)(int fd, void *buffer, std::size_t count, off_t offset) = nullptr;
    // Whether a range of the file is in the page cache already; none: every
    // range is read.
    bool (*IsCached)(int fd, off_t offset, std::size_t count) = nullptr;
};

// The options the run uses: 1 MB chunks, a window of a quarter of the
// memory the system has available (MemAvailable), at most 256 MB, the
// system's pread, and InPageCache.
ReadAheadOptions DefaultReadAheadOptions();

// The position for the calling thread, when the library reads on it: the
// bytes the thread has read since this call (its read count in
// /proc/self/task/<tid>/io, which the reads of the library make up). Nothing
// when the system keeps no such count.
LibraryPosition ReadsOfThisThread();

// True when every page of the range of the open file is in the page cache
// (asked of a mapping of the range, which reads nothing).
bool InPageCache(int fd, off_t offset, std::size_t count);

class ReadAhead {
  public:
    enum class Phase { Reading, AheadOfLibrary, Finished };

    // Starts reading from firstVolume on.
    ReadAhead(std::string firstVolume, LibraryPosition position, ReadAheadOptions options);
    // Stops the reader and waits for it: at most one chunk's read.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Asks the reader to stop without waiting for it.
    void RequestStop() { thread_.request_stop(); }

    // What the reader is doing: reading a chunk, waiting for the library to
    // come closer, or done (the last volume read, a failure, or a stop).
    Phase CurrentPhase() const { return phase_.load(); }
    // Bytes passed so far, read or found cached, every volume counted.
    std::int64_t BytesCovered() const { return bytesCovered_.load(); }

    // The read the medium failed, which ended the reader; nothing while no
    // read has failed so, and after failures of other kinds.
    std::optional<FailedRead> MediumFailure() const;
    // How many bytes of the volume at volumePath the library has read: its
    // position less the sizes of the volumes before it (found from the first
    // volume on by the names the library follows). Nothing when the volume is
    // not among them, one before it cannot be opened, or the position cannot
    // be told. It may fall behind the truth as the position does, by what the
    // library read of the first volume before the reader started.
    std::optional<std::int64_t> LibraryOffsetIn(const std::string &volumePath) const;

  private:
    void Run(std::stop_token stop);
    // Reads one volume to its end; false when the reader should end.
    bool ReadVolume(const std::string &volume, char *buffer, std::stop_token stop);
    // Waits until the window allows another read; the bytes it allows, or 0
    // when the reader should end.
    std::int64_t WaitForRoom(std::stop_token stop);

    const std::string firstVolume_;
    const LibraryPosition position_;
    const ReadAheadOptions options_;
    // What the run may ask from its own thread while the reader goes on.
    mutable std::mutex recordMutex_;
    std::optional<FailedRead> mediumFailure_;
    std::atomic<Phase> phase_{Phase::Reading};
    std::atomic<std::int64_t> bytesCovered_{0};
    std::jthread thread_; // last: starts once everything above is set
};

} // namespace extract
