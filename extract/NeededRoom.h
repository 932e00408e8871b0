#pragma once
// Whether a destination folder can take what an archive unpacks to, judged
// before anything is written, so that an installation that cannot fit says so
// at once instead of filling the file system.
#include "extract/ArchiveEntries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace extract {

// What unpacking takes on a file system of the given block size: each file
// and symbolic link its size in whole blocks, each folder a block (the stored
// folders and the ones the paths of the entries imply); and one file-system
// entry each, but for hard links, which share their file's.
struct RoomNeeded {
    std::uint64_t Bytes = 0;
    std::uint64_t Files = 0;
};

// The room needed below destination. With destination empty, as if it held
// nothing; otherwise what is there already counts: a folder that exists takes
// nothing more, and a file of the same path gives back its room when it is
// replaced (subtracted from Bytes, at most down to 0).
RoomNeeded RoomNeededFor(const std::vector<ArchiveEntry> &entries, std::uint64_t blockSize,
                         const std::string &destination = {});

// The one sentence the user reads when destination is short of room for
// entries, in bytes or in files and folders; nothing when it can take them
// or its file system's figures cannot tell (see platform::RoomOf).
std::optional<std::string> RoomShortage(const std::vector<ArchiveEntry> &entries,
                                        const std::string &destination);

// A byte count as a person reads it, in the unit that suits scale (KB below
// 1000 KB, MB below 1000 MB, GB above; units of 1024) with one decimal,
// rounded up (up = true) or down.
std::string SizeText(std::uint64_t bytes, std::uint64_t scale, bool up);

} // namespace extract
