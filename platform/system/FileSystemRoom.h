#pragma once
// How much a folder's file system can still take, as the system reports it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileSystemRoom {
    // The unit the file system hands out room in: every file takes whole
    // blocks of this size.
    std::uint64_t BlockSize = 0;
    // What this process may still write there (the blocks kept back for the
    // administrator count only when running as the administrator).
    std::uint64_t FreeBytes = 0;
    // How many more files, folders and links it can hold; nothing where the
    // number is not fixed when the file system is made.
    std::optional<std::uint64_t> FreeFiles;
};

// The room of the file system that holds folder. Nothing when the figures
// would not tell what an installation takes: the folder cannot be looked at,
// or its file system is one whose use of room is not the sum of its files'
// blocks (one that compresses or shares blocks between files, such as btrfs
// or ZFS, a network or user-space file system, or one this does not know).
std::optional<FileSystemRoom> RoomOf(const std::string &folder);

// The file system that holds path (its device number); nothing when path
// cannot be looked at.
std::optional<std::uint64_t> FileSystemOf(const std::string &path);

// What is at path already (a link is not followed), as replacing it frees
// room on the file system fileSystem: nothing when nothing is there; the
// blocks a regular file there takes on that file system; 0 for anything
// else, or a file on another file system.
std::optional<std::uint64_t> RoomTakenAt(const std::string &path, std::uint64_t fileSystem);

// Whether a folder is at path (a link is not followed).
bool IsFolderAt(const std::string &path);

} // namespace platform
