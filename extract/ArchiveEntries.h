#pragma once
// The entries an archive unpacks to, read from the block headers of every
// volume without unpacking anything: what the destination needs room for.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace extract {

enum class EntryKind { File, Folder, SymbolicLink, HardLink };

struct ArchiveEntry {
    // The stored path, '/'-separated, as the library writes it below the
    // destination.
    std::string Path;
    EntryKind Kind = EntryKind::File;
    // Unpacked size in bytes (a symbolic link's is its target's length; a
    // folder's is 0; a hard link's is the size of the file it shares).
    std::uint64_t Size = 0;
};

// Every entry of the RAR 1.5-4 or RAR 5 archive whose first volume is
// firstVolume, across the volumes the library would go on to (named as
// VolumeAfter names them), in the order stored. An entry split across
// volumes is listed once, from the volume where it starts. Nothing when the
// entries cannot be known: headers encrypted, a size the archive does not
// record, a volume missing, unreadable, cut short or not a RAR archive, or
// stop set (checked before every read, so a walk on a slow medium ends
// within one read of being told). Reads block headers only; a volume is
// read with the kernel's read-ahead off, so jumps over an entry's data do
// not read it.
std::optional<std::vector<ArchiveEntry>> ReadArchiveEntries(const std::string &firstVolume,
                                                            const std::atomic<bool> &stop);

} // namespace extract
