#include "NeededRoom.h"

#include "platform/system/FileSystemRoom.h"

#include <cstdio>
#include <set>

namespace extract {

namespace {

std::uint64_t WholeBlocks(std::uint64_t bytes, std::uint64_t blockSize) {
    return (bytes / blockSize + (bytes % blockSize != 0)) * blockSize;
}

// The path as the library places it below the destination: without leading
// slashes and "." parts. Nothing for a path that climbs out with "..": the
// library does not write it there, so nothing there is replaced by it.
std::optional<std::string> PlacedPath(const std::string &stored) {
    std::string placed;
    std::size_t at = 0;
    while (at <= stored.size()) {
        const std::size_t end = std::min(stored.find('/', at), stored.size());
        const std::string part = stored.substr(at, end - at);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            placed += (placed.empty() ? "" : "/") + part;
        at = end + 1;
    }
    return placed;
}

void AddFoldersOn(const std::string &path, std::set<std::string> &folders) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        folders.insert(path.substr(0, slash));
}

} // namespace

RoomNeeded RoomNeededFor(const std::vector<ArchiveEntry> &entries, std::uint64_t blockSize,
                         const std::string &destination) {
    const bool lookAtDestination = !destination.empty();
    RoomNeeded needed;
    std::uint64_t freed = 0;
    std::set<std::string> folders;
    for (const ArchiveEntry &entry : entries) {
        const std::optional<std::string> path = PlacedPath(entry.Path);
        if (path)
            AddFoldersOn(*path, folders);
        if (entry.Kind == EntryKind::Folder) {
            if (path && !path->empty())
                folders.insert(*path);
            continue;
        }
        if (entry.Kind == EntryKind::HardLink)
            continue;
        needed.Bytes += WholeBlocks(entry.Size, blockSize);
        const std::string there = path ? destination + "/" + *path : std::string();
        if (lookAtDestination && path && platform::ExistsAt(there))
            freed += platform::RoomTakenBy(there, destination);
        else
            ++needed.Files;
    }
    for (const std::string &folder : folders) {
        if (lookAtDestination && platform::IsFolderAt(destination + "/" + folder))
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
