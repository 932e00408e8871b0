#include "FileSystemRoom.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// File systems whose free room falls by each file's blocks as it is written:
// ext2/3/4, XFS, tmpfs, FAT and exFAT. The number of files is fixed when an
// ext2/3/4 file system is made, and by a tmpfs's nr_inodes (when it has one).
constexpr long Ext = 0xEF53, Xfs = 0x58465342, Tmpfs = 0x01021994, Fat = 0x4d44, Exfat = 0x2011BAB0;
constexpr std::array<long, 5> Counted{Ext, Xfs, Tmpfs, Fat, Exfat};

bool FixedNumberOfFiles(long type) {
    return type == Ext || type == Tmpfs;
}

} // namespace

std::optional<FileSystemRoom> RoomOf(const std::string &folder) {
    struct statfs kind {};
    struct statvfs room {};
    if (statfs(folder.c_str(), &kind) != 0 || statvfs(folder.c_str(), &room) != 0)
        return std::nullopt;
    const long type = static_cast<long>(kind.f_type);
    if (std::find(Counted.begin(), Counted.end(), type) == Counted.end() || room.f_frsize == 0 ||
        room.f_blocks == 0)
        return std::nullopt;
    const bool administrator = geteuid() == 0;
    FileSystemRoom result;
    result.BlockSize = room.f_frsize;
    result.FreeBytes =
        static_cast<std::uint64_t>(administrator ? room.f_bfree : room.f_bavail) * room.f_frsize;
    // A tmpfs without a limit on its files says it has none at all.
    if (FixedNumberOfFiles(type) && room.f_files != 0)
        result.FreeFiles = administrator ? room.f_ffree : room.f_favail;
    return result;
}

std::optional<std::uint64_t> FileSystemOf(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

std::optional<std::uint64_t> RoomTakenAt(const std::string &path, std::uint64_t fileSystem) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != fileSystem)
        return 0;
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

bool IsFolderAt(const std::string &path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
