#include "NeededRoom.h"

#include "platform/system/FileSystemRoom.h"

#include <cstdio>
#include <deque>
#include <string_view>
#include <unordered_set>

namespace extract {

namespace {

std::uint64_t WholeBlocks(std::uint64_t bytes, std::uint64_t blockSize) {
    return (bytes / blockSize + (bytes % blockSize != 0)) * blockSize;
}

// Whether a stored path is already as the library places it: relative,
// without empty, "." or ".." parts. Most are, and take no copy.
bool IsPlain(std::string_view path) {
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// The path as the library places it below the destination: without leading
// slashes, empty and "." parts. Nothing for a path that climbs out with "..":
// the library does not write it there, so nothing there is replaced by it.
std::optional<std::string> Normalised(std::string_view stored) {
    std::string placed;
    std::size_t at = 0;
    while (at <= stored.size()) {
        const std::size_t end = std::min(stored.find('/', at), stored.size());
        const std::string_view part = stored.substr(at, end - at);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            (placed += placed.empty() ? "" : "/") += part;
        at = end + 1;
    }
    return placed;
}

// The folders a path lies in; each is added with its own folders, so the
// climb stops at the first one known already.
void AddFoldersOn(std::string_view path, std::unordered_set<std::string_view> &folders) {
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1))
        if (!folders.insert(path.substr(0, slash)).second)
            return;
}

// What the destination holds already at an entry's path: the room replacing
// a file there gives back, and whether a new file-system entry is needed.
void LookAt(const std::string &destination, std::uint64_t fileSystem, std::string_view path,
            std::uint64_t &freed, RoomNeeded &needed) {
    if (const auto taken = platform::RoomTakenAt(destination + "/" + std::string(path), fileSystem))
        freed += *taken;
    else
        ++needed.Files;
}

} // namespace

RoomNeeded RoomNeededFor(const std::vector<ArchiveEntry> &entries, std::uint64_t blockSize,
                         const std::string &destination) {
    // A destination that cannot be looked at holds nothing to count.
    const std::optional<std::uint64_t> fileSystem =
        destination.empty() ? std::nullopt : platform::FileSystemOf(destination);
    const bool lookAtDestination = fileSystem.has_value();
    RoomNeeded needed;
    std::uint64_t freed = 0;
    // Views into the entries' paths, or into copies of the few that are not
    // plain (a deque keeps them in place).
    std::deque<std::string> normalised;
    std::unordered_set<std::string_view> folders;
    for (const ArchiveEntry &entry : entries) {
        std::optional<std::string_view> path;
        if (IsPlain(entry.Path)) {
            path = entry.Path;
        } else if (std::optional<std::string> placed = Normalised(entry.Path)) {
            path = normalised.emplace_back(std::move(*placed));
        }
        if (path)
            AddFoldersOn(*path, folders);
        if (entry.Kind == EntryKind::Folder) {
            if (path && !path->empty())
                folders.insert(*path);
        } else if (entry.Kind != EntryKind::HardLink) {
            needed.Bytes += WholeBlocks(entry.Size, blockSize);
            if (lookAtDestination && path)
                LookAt(destination, *fileSystem, *path, freed, needed);
            else
                ++needed.Files;
        }
    }
    for (const std::string_view folder : folders) {
        if (lookAtDestination && platform::IsFolderAt(destination + "/" + std::string(folder)))
            continue;
        needed.Bytes += blockSize;
        ++needed.Files;
    }
    needed.Bytes -= std::min(freed, needed.Bytes);
    return needed;
}

std::string SizeText(std::uint64_t bytes, std::uint64_t scale, bool up) {
    const char *unit = "KB";
    std::uint64_t unitBytes = 1024;
    // A figure of four digits before the point reads worse than the next
    // unit: 1000 KB and up is said in MB.
    if (scale >= (1000ull << 20)) {
        unit = "GB";
        unitBytes = 1ull << 30;
    } else if (scale >= (1000ull << 10)) {
        unit = "MB";
        unitBytes = 1ull << 20;
    }
    // Tenths of the unit, rounded as asked: a need rounded up and a free room
    // rounded down never read the same when the one exceeds the other.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 10;
    std::uint64_t tenths = static_cast<std::uint64_t>(scaled / unitBytes);
    if (up && scaled % unitBytes != 0)
        ++tenths;
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10), unit);
    return text;
}

std::optional<std::string> RoomShortage(const std::vector<ArchiveEntry> &entries,
                                        const std::string &destination) {
    const std::optional<platform::FileSystemRoom> room = platform::RoomOf(destination);
    if (!room)
        return std::nullopt;
    const auto fits = [&room](const RoomNeeded &needed) {
        return needed.Bytes <= room->FreeBytes &&
               (!room->FreeFiles || needed.Files <= *room->FreeFiles);
    };
    // Most destinations have room to spare: only a close call looks at what
    // the destination holds already (a look-up per entry).
    if (fits(RoomNeededFor(entries, room->BlockSize)))
        return std::nullopt;
    const RoomNeeded needed = RoomNeededFor(entries, room->BlockSize, destination);
    if (fits(needed))
        return std::nullopt;
    const std::string start = "Not enough room in " + destination + ": the installation needs ";
    if (needed.Bytes > room->FreeBytes)
        return start + SizeText(needed.Bytes, needed.Bytes, true) + ", and " +
               SizeText(room->FreeBytes, needed.Bytes, false) + " is free.";
    return start + "room for " + std::to_string(needed.Files) +
           " files and folders, and the file system can take " + std::to_string(*room->FreeFiles) +
           " more.";
}

} // namespace extract
