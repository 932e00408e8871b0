// A read-only file system that serves a folder as a slow medium would: every
// read of file data waits its turn on one channel of the given speed, as on a
// stick, a disc or a network share. The installation benchmark mounts it
// fresh for each side it times (nothing of the medium is then in the page
// cache); the end-to-end tests install from it.
//
//   qvx_paced_medium <source folder> <mount point> <MB/s> [FUSE options...]
//
// A speed of 0 reads at the speed of the source. Runs in the foreground until
// the mount point is unmounted (fusermount3 -u or umount).
//
// Opens set keep_cache, as the kernel's own file systems on a medium behave:
// without it the kernel would drop a file's cached pages whenever the file is
// opened again, and what a reader had read ahead would be read a second time.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Medium {
    std::string source;
    double bytesPerSecond = 0; // 0: unpaced
    std::mutex channel;
    Clock::time_point busyUntil{};
};
Medium medium;

std::string SourcePath(const char *path) {
    return medium.source + path;
}

// The channel carries one read at a time at the medium's speed: a read waits
// for those before it, then for its own bytes. An idle channel saves up no
// time, so reads never come faster than the speed.
void WaitForTheChannel(std::size_t bytes) {
    if (medium.bytesPerSecond <= 0)
        return;
    const auto transfer = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / medium.bytesPerSecond));
    Clock::time_point done;
    {
        const std::lock_guard lock(medium.channel);
        medium.busyUntil = std::max(Clock::now(), medium.busyUntil) + transfer;
        done = medium.busyUntil;
    }
    std::this_thread::sleep_until(done);
}

void *Init(fuse_conn_info *, fuse_config *config) {
    // Nothing on the medium changes while it is mounted.
    config->entry_timeout = config->attr_timeout = config->negative_timeout = 3600;
    return nullptr;
}

int GetAttr(const char *path, struct stat *st, fuse_file_info *) {
    return lstat(SourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadLink(const char *path, char *target, std::size_t size) {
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
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(entries, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    closedir(folder);
    return 0;
}

int Open(const char *path, fuse_file_info *file) {
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = open(SourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<std::uint64_t>(fd);
    file->keep_cache = 1;
    return 0;
}

int Read(const char *, char *buffer, std::size_t size, off_t offset, fuse_file_info *file) {
    const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
    if (got < 0)
        return -errno;
    WaitForTheChannel(static_cast<std::size_t>(got));
    return static_cast<int>(got);
}

int Release(const char *, fuse_file_info *file) {
    close(static_cast<int>(file->fh));
    return 0;
}

int StatFs(const char *path, struct statvfs *st) {
    return statvfs(SourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

fuse_operations Operations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readlink = ReadLink;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    operations.statfs = StatFs;
    return operations;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <source folder> <mount point> <MB/s> [FUSE options...]\n",
                     argv[0]);
        return 2;
    }
    char *resolved = realpath(argv[1], nullptr);
    if (resolved == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    medium.source = resolved;
    std::free(resolved);
    medium.bytesPerSecond = std::atof(argv[3]) * 1e6;

    std::vector<char *> fuseArgs = {argv[0], argv[2], const_cast<char *>("-f"),
                                    const_cast<char *>("-o"),
                                    const_cast<char *>("ro,fsname=qvx-paced-medium")};
    fuseArgs.insert(fuseArgs.end(), argv + 4, argv + argc);
    const fuse_operations operations = Operations();
    return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, nullptr);
}
