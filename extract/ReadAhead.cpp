/*
 * Reads the archive ahead of the library on a thread of its own, so the library's reads find their
 * data already in the page cache. Run follows the volumes by VolumeAfter and reads each one
 * through ReadVolume. Before every chunk, WaitForRoom polls the library's position, a count taken
 * from this thread's /proc io file, and holds the reader within a window of it. The run's thread
 * reads phase_ and bytesCovered_ as atomics while the reader writes them; mediumFailure_ is shared
 * under recordMutex_.
 */
#include "ReadAhead.h"

#include "extract/VolumeNames.h"
#include "platform/system/SystemServices.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace extract {

namespace {

constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t LargestWindow = 256 * MiB;
// When MemAvailable cannot be read: a window most desktops can spare.
constexpr std::int64_t WindowWithoutMemInfo = 64 * MiB;

std::optional<std::int64_t> MemAvailableBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::int64_t kilobytes = 0;
    // Each meminfo line is "Key: number kB"; after the number the rest of the line, the unit, is
    // skipped. A line that does not parse this way ends the loop with nothing.
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        meminfo.ignore(64, '\n');
    }
    return std::nullopt;
}

// The "rchar:" figure of a /proc io file read from its start.
std::optional<std::int64_t> ReadCountIn(int fd) {
    char text[512];
    // Reading from offset 0 lets the same descriptor be read again on every call without seeking;
    // one byte is kept back for the terminating NUL.
    const ssize_t size = pread(fd, text, sizeof text - 1, 0);
    if (size <= 0)
        return std::nullopt;
    text[size] = '\0';
    long long count = 0;
    // The pattern is matched at the very start of the text, so "rchar:" has to be the file's first
    // field.
    if (std::sscanf(text, "rchar: %lld", &count) != 1)
        return std::nullopt;
    return count;
}

} // namespace

bool IsMediumError(int error) {
    switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EREMOTEIO:
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOLINK:
        return true;
    default:
        return false;
    }
}

ReadAheadOptions DefaultReadAheadOptions() {
    ReadAheadOptions options;
    const std::optional<std::int64_t> available = MemAvailableBytes();
    // For example, 2 GiB available gives 512 MiB, which is capped at 256 MiB; 400 MiB available
    // gives 100 MiB.
    options.Window = available ? std::min(*available / 4, LargestWindow) : WindowWithoutMemInfo;
    options.Chunk = static_cast<std::size_t>(MiB);
    options.Read = &::pread;
    options.IsCached = &InPageCache;
    return options;
}

bool InPageCache(int fd, off_t offset, std::size_t count) {
    static const long pageSize = sysconf(_SC_PAGESIZE);
    // mmap needs a page-aligned offset. With 4096-byte pages, offset 10000 maps from 8192, and the
    // length grows by 1808.
    const off_t start = offset - offset % pageSize;
    const std::size_t length = count + static_cast<std::size_t>(offset - start);
    void *const mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
    if (mapping == MAP_FAILED)
        return false;
    // mincore fills one byte per page, and bit 0 of that byte marks the page as resident.
    std::vector<unsigned char> resident((length + pageSize - 1) / pageSize);
    const bool cached = mincore(mapping, length, resident.data()) == 0 &&
                        std::all_of(resident.begin(), resident.end(),
                                    [](unsigned char page) { return (page & 1) != 0; });
    munmap(mapping, length);
    return cached;
}

LibraryPosition ReadsOfThisThread() {
    // The per-thread file counts only this thread's reads, so reads made by the reader or any
    // other thread do not move the position.
    const std::string path = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/io";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::optional<std::int64_t> start = fd >= 0 ? ReadCountIn(fd) : std::nullopt;
    if (!start) {
        if (fd >= 0)
            close(fd);
        // With no count, the position always answers nothing, so the reader ends at its first
        // WaitForRoom.
        return [] { return std::optional<std::int64_t>(); };
    }
    // The descriptor lives as long as the last copy of the function.
    const auto file = std::shared_ptr<int>(new int(fd), [](int *held) {
        close(*held);
        delete held;
    });
    return [file, start = *start]() -> std::optional<std::int64_t> {
        const std::optional<std::int64_t> count = ReadCountIn(*file);
        if (!count)
            return std::nullopt;
        // Subtracting the count taken at creation leaves out whatever the thread read before this
        // call.
        return *count - start;
    };
}

ReadAhead::ReadAhead(std::string firstVolume, LibraryPosition position, ReadAheadOptions options)
    : firstVolume_(std::move(firstVolume)), position_(std::move(position)), options_(options),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

ReadAhead::~ReadAhead() {
    // request_stop also cuts short the timed wait in WaitForRoom, so the join waits for at most
    // one read that is already under way.
    thread_.request_stop();
    thread_.join();
}

void ReadAhead::Run(std::stop_token stop) {
    // A thread takes its creator's name: the reader is not the run's worker.
    pthread_setname_np(pthread_self(), "qvx-read-ahead");
    // The library follows the same names; a name seen before would be a loop.
    std::set<std::string> seen;
    const auto buffer = std::make_unique_for_overwrite<char[]>(options_.Chunk);
    std::optional<std::string> volume = firstVolume_;
    // The walk moves to the next volume only when the current one was read to its end. It ends on
    // a stop, a failure, a repeated name, or a file that is no RAR archive.
    while (volume && seen.insert(*volume).second && ReadVolume(*volume, buffer.get(), stop))
        volume = VolumeAfter(*volume);
    phase_ = Phase::Finished;
}

std::optional<FailedRead> ReadAhead::MediumFailure() const {
    const std::lock_guard lock(recordMutex_);
    return mediumFailure_;
}

std::optional<std::int64_t> ReadAhead::LibraryOffsetIn(const std::string &volumePath) const {
    // The sizes of the volumes before it, followed as the library follows
    // them; the reader may not have got that far.
    std::int64_t start = 0;
    std::set<std::string> seen;
    std::optional<std::string> volume = firstVolume_;
    // For example, if two earlier volumes of 100 bytes each come before volumePath and the
    // position is 250, the library has read 50 bytes of it.
    for (; volume && *volume != volumePath; volume = VolumeAfter(*volume)) {
        const platform::ReadOnlyFile file(*volume);
        if (!seen.insert(*volume).second || !file.IsOpen())
            return std::nullopt;
        start += static_cast<std::int64_t>(file.Size());
    }
    const std::optional<std::int64_t> position = position_();
    // An empty volume here means volumePath was never reached in the walk.
    if (!volume || !position)
        return std::nullopt;
    return *position - start;
}

bool ReadAhead::ReadVolume(const std::string &volume, char *buffer, std::stop_token stop) {
    // A regular file only: a named pipe or a device is never opened.
    const platform::ReadOnlyFile file(volume);
    if (!file.IsOpen())
        return false;
    const int fd = file.Descriptor();
    const auto size = static_cast<off_t>(file.Size());
    // Tells the kernel's own read-ahead the file is read in order.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool endReached = false;
    off_t offset = 0;
    while (!endReached) {
        const std::int64_t room = WaitForRoom(stop);
        if (room == 0)
            break;
        const auto count =
            static_cast<std::size_t>(std::min(room, static_cast<std::int64_t>(options_.Chunk)));
        // A cached range is passed over; the end is found by a read.
        ssize_t got = 0;
        // A cached range is counted without a read, clipped to the end of the file. With a size of
        // 10 MiB, an offset of 9.5 MiB and a count of 1 MiB, 0.5 MiB is counted. Once offset
        // reaches size, a real read returns 0 and ends the volume.
        if (offset < size && options_.IsCached && options_.IsCached(fd, offset, count))
            got = static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(count), size - offset));
        else
            got = options_.Read(fd, buffer, count, offset);
        // An interrupted read goes back to WaitForRoom and is issued again at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Only medium errors are kept; any other error ends the reader quietly.
            if (const int error = errno; IsMediumError(error)) {
                const std::lock_guard lock(recordMutex_);
                mediumFailure_ = FailedRead{volume, static_cast<std::int64_t>(offset), error};
            }
            break;
        }
        offset += got;
        // The count runs on across volumes, to match a position taken over the volumes laid end to
        // end.
        bytesCovered_ += got;
        endReached = got == 0;
    }
    return endReached;
}

std::int64_t ReadAhead::WaitForRoom(std::stop_token stop) {
    // Nothing ever notifies this condition variable; it serves only as a timed wait that a stop
    // can interrupt.
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    while (!stop.stop_requested()) {
        const std::optional<std::int64_t> position = position_();
        if (!position)
            return 0;
        // For example, position 10 MiB, window 64 MiB and 70 MiB covered leave 4 MiB of room, and
        // ReadVolume reads min(4 MiB, Chunk).
        const std::int64_t room = *position + options_.Window - bytesCovered_;
        if (room > 0) {
            phase_ = Phase::Reading;
            return room;
        }
        phase_ = Phase::AheadOfLibrary;
        // Nothing tells when the library reads on; the stop wakes it at once.
        std::unique_lock lock(mutex);
        // The predicate is always false, so each wait lasts the full Poll unless a stop is
        // requested.
        wakeUp.wait_for(lock, stop, options_.Poll, [] { return false; });
    }
    return 0;
}

} // namespace extract
