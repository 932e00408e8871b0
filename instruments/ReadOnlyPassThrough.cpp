/*
 * Serves a source folder read-only through FUSE. RunMedium resolves the folder to an absolute path
 * and mounts it. Every FUSE path is then mapped onto that folder by SourcePath.
 * ReadOnlyPassThrough supplies every operation except read, so each instrument adds its own, such
 * as PacedRead. PacedRead reads the open file descriptor and then queues its bytes on one shared
 * channel. PaceReads sets that channel's speed and has to be called before mounting.
 */
#include "ReadOnlyPassThrough.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace instruments {

namespace {

using Clock = std::chrono::steady_clock;

// The resolved source folder, set once by RunMedium before fuse_main. SourcePath appends the FUSE
// path, which begins with "/", to it.
std::string source;

struct Channel {
    double bytesPerSecond = 0; // 0: unpaced
    std::mutex mutex;
    // The moment the last reserved read finishes on the channel. It is read and moved only under
    // the mutex.
    Clock::time_point busyUntil{};
};
Channel channel;

void *Init(fuse_conn_info *, fuse_config *config) {
    // Nothing on the medium changes while it is mounted.
    config->entry_timeout = config->attr_timeout = config->negative_timeout = 3600;
    return nullptr;
}

int GetAttr(const char *path, struct stat *st, fuse_file_info *) {
    return lstat(SourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadLink(const char *path, char *target, std::size_t size) {
    // readlink writes no terminator, so one byte is kept free for the terminator written below.
    const ssize_t length = readlink(SourcePath(path).c_str(), target, size - 1);
    if (length < 0)
        return -errno;
    target[length] = '\0';
    return 0;
}

int ReadDir(const char *path, void *entries, fuse_fill_dir_t fill, off_t, fuse_file_info *,
            fuse_readdir_flags) {
    DIR *folder = opendir(SourcePath(path).c_str());
    if (folder == nullptr)
        return -errno;
    while (const dirent *entry = readdir(folder)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        // Only the file type bits and the inode are filled in; the other fields stay zero.
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        // A nonzero return means the reply buffer is full, so listing stops.
        if (fill(entries, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    closedir(folder);
    return 0;
}

int Open(const char *path, fuse_file_info *file) {
    // Any open asking for write access is refused, whatever other flags it carries.
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = open(SourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    // The source descriptor travels in fh: PacedRead reads through it with pread, and Release
    // closes it.
    file->fh = static_cast<std::uint64_t>(fd);
    file->keep_cache = 1;
    return 0;
}

int Release(const char *, fuse_file_info *file) {
    close(static_cast<int>(file->fh));
    return 0;
}

int StatFs(const char *path, struct statvfs *st) {
    return statvfs(SourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

} // namespace

std::string SourcePath(const char *path) {
    return source + path;
}

void PaceReads(double bytesPerSecond) {
    channel.bytesPerSecond = bytesPerSecond;
}

void WaitForTheChannel(std::size_t bytes) {
    if (channel.bytesPerSecond <= 0)
        return;
    // For example, 1,000,000 bytes at 10,000,000 bytes per second take 100 ms.
    const auto transfer = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / channel.bytesPerSecond));
    Clock::time_point done;
    {
        const std::lock_guard lock(channel.mutex);
        // A read queues behind busyUntil, or starts now when the channel is idle. If the channel
        // is busy 50 ms ahead, a 100 ms read finishes 150 ms from now.
        channel.busyUntil = std::max(Clock::now(), channel.busyUntil) + transfer;
        done = channel.busyUntil;
    }
    // Sleeping outside the lock lets concurrent reads reserve their slots behind this one
    // meanwhile.
    std::this_thread::sleep_until(done);
}

int PacedRead(const char *, char *buffer, std::size_t size, off_t offset, fuse_file_info *file) {
    const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
    if (got < 0)
        return -errno;
    // Pacing uses the bytes actually read, so a short read at the end of a file costs only its own
    // bytes.
    WaitForTheChannel(static_cast<std::size_t>(got));
    return static_cast<int>(got);
}

fuse_operations ReadOnlyPassThrough() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.release = Release;
    operations.statfs = StatFs;
    return operations;
}

int RunMedium(const char *program, const char *sourceFolder, const char *mountPoint,
              const char *name, const fuse_operations &operations, int extraCount,
              char **extraOptions) {
    // An absolute path keeps SourcePath independent of the current directory.
    char *resolved = realpath(sourceFolder, nullptr);
    if (resolved == nullptr) {
        std::perror(sourceFolder);
        return 2;
    }
    source = resolved;
    std::free(resolved);
    std::string options = std::string("ro,fsname=") + name;
    // The -f option keeps fuse_main in the foreground. The strings in options must outlive
    // fuse_main, and they do, because options stays in scope until fuse_main returns.
    std::vector<char *> fuseArgs = {const_cast<char *>(program), const_cast<char *>(mountPoint),
                                    const_cast<char *>("-f"), const_cast<char *>("-o"),
                                    options.data()};
    // Extra options come after the read-only ones.
    fuseArgs.insert(fuseArgs.end(), extraOptions, extraOptions + extraCount);
    return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, nullptr);
}

} // namespace instruments
