#include "ArchiveEntries.h"

#include "extract/ArchiveFormat.h"
#include "extract/BlockReader.h"
#include "extract/Rar4Names.h"
#include "extract/VolumeNames.h"
#include "platform/system/SystemServices.h"

#include <fcntl.h>

#include <algorithm>
#include <set>
#include <string_view>

namespace extract {

namespace {

using Entries = std::vector<ArchiveEntry>;

// What one volume's walk found out beyond its entries.
struct VolumeEnd {
    bool Known = false;       // the walk reached the volume's end in order
    bool MoreVolumes = false; // the archive goes on in the next volume
};

// RAR 5: CRC32, header size, type, flags, [extra size], [data size], the
// type's own fields, the extra area at the header's end, then the data.
namespace rar5 {

constexpr std::uint64_t MainHeader = 1, FileHeader = 2, EncryptionHeader = 4, EndHeader = 5;
constexpr std::uint64_t HasExtra = 0x1, HasData = 0x2, SplitBefore = 0x8;
constexpr std::uint64_t IsFolder = 0x1, HasTime = 0x2, HasCrc = 0x4, SizeUnknown = 0x8;
constexpr std::uint64_t MoreVolumesFlag = 0x1;
constexpr std::uint64_t RedirectionRecord = 5;
constexpr std::uint64_t HardLinkRedirection = 4, FileCopyRedirection = 5;
constexpr std::size_t MaxHeaderSize = 0x200000;
constexpr std::size_t SizeFieldsEnd = 7; // CRC32 and a header size of up to 3 bytes

// What a link entry is by the redirection record of its extra area: a file
// copy is unpacked as a whole file; every other redirection is a link.
std::optional<EntryKind> LinkKind(std::string_view extra) {
    std::size_t at = 0;
    while (at < extra.size()) {
        const std::optional<std::uint64_t> size = Vint(extra, at);
        if (!size || *size == 0 || *size > extra.size() - at)
            return std::nullopt;
        std::string_view record = extra.substr(at, static_cast<std::size_t>(*size));
        at += static_cast<std::size_t>(*size);
        std::size_t field = 0;
        const std::optional<std::uint64_t> type = Vint(record, field);
        if (!type || *type != RedirectionRecord)
            continue;
        const std::optional<std::uint64_t> redirection = Vint(record, field);
        if (!redirection || *redirection == FileCopyRedirection)
            return std::nullopt;
        return *redirection == HardLinkRedirection ? EntryKind::HardLink : EntryKind::SymbolicLink;
    }
    return std::nullopt;
}

// The file header's fields after its flags and sizes; false when they do
// not parse or the unpacked size is not recorded.
bool ReadFileFields(std::string_view header, std::size_t pos, std::uint64_t extraSize,
                    Entries &entries) {
    const std::optional<std::uint64_t> fileFlags = Vint(header, pos);
    const std::optional<std::uint64_t> size = Vint(header, pos);
    if (!fileFlags || !size || *fileFlags & SizeUnknown || !Vint(header, pos)) // attributes
        return false;
    pos += (*fileFlags & HasTime ? 4 : 0) + (*fileFlags & HasCrc ? 4 : 0);
    if (!Vint(header, pos) || !Vint(header, pos)) // compression, host system
        return false;
    const std::optional<std::uint64_t> nameSize = Vint(header, pos);
    if (!nameSize || pos > header.size() || *nameSize > header.size() - pos ||
        extraSize > header.size())
        return false;
    ArchiveEntry entry{std::string(header.substr(pos, static_cast<std::size_t>(*nameSize))),
                       EntryKind::File, *size};
    if (*fileFlags & IsFolder) {
        entry.Kind = EntryKind::Folder;
        entry.Size = 0;
    } else if (const std::optional<EntryKind> link =
                   LinkKind(header.substr(header.size() - static_cast<std::size_t>(extraSize)))) {
        entry.Kind = *link;
    }
    entries.push_back(std::move(entry));
    return true;
}

VolumeEnd Walk(BlockReader &file, std::uint64_t at, Entries &entries,
               const std::atomic<bool> &stop) {
    while (at < file.Size() && !stop) {
        std::size_t field = 4;
        const std::optional<std::uint64_t> headerSize = Vint(file.ReadAt(at, SizeFieldsEnd), field);
        if (!headerSize || *headerSize == 0 || *headerSize > MaxHeaderSize)
            return {};
        const std::uint64_t headerStart = at + field;
        const std::string_view header =
            file.ReadAt(headerStart, static_cast<std::size_t>(*headerSize));
        if (header.size() != *headerSize)
            return {};
        std::size_t pos = 0;
        const std::optional<std::uint64_t> type = Vint(header, pos);
        const std::optional<std::uint64_t> flags = Vint(header, pos);
        if (!type || !flags || *type == EncryptionHeader)
            return {};
        std::optional<std::uint64_t> extraSize = 0, dataSize = 0;
        if (*flags & HasExtra)
            extraSize = Vint(header, pos);
        if (*flags & HasData)
            dataSize = Vint(header, pos);
        if (!extraSize || !dataSize)
            return {};
        if (*type == FileHeader && !(*flags & SplitBefore) &&
            !ReadFileFields(header, pos, *extraSize, entries))
            return {};
        if (*type == EndHeader) {
            const std::optional<std::uint64_t> endFlags = Vint(header, pos);
            return {true, endFlags && (*endFlags & MoreVolumesFlag)};
        }
        const std::uint64_t next = headerStart + *headerSize;
        if (!FitsIn(file.Size(), next, *dataSize))
            return {};
        at = next + *dataSize;
    }
    return {}; // RAR 5 always ends a volume with an end-of-archive block
}

} // namespace rar5

// RAR 1.5-4: CRC16, type, flags, header size, then the type's own fields;
// file and service headers always carry the packed size, other blocks only
// under the long-block flag.
namespace rar4 {

constexpr int MainHeader = 0x73, FileHeader = 0x74, ServiceHeader = 0x7a, EndHeader = 0x7b;
constexpr unsigned EncryptedHeaders = 0x0080, MoreVolumesFlag = 0x0001;
constexpr unsigned SplitBefore = 0x0001, SplitAfter = 0x0002, FolderMask = 0x00e0;
constexpr unsigned LargeSizes = 0x0100, LongBlock = 0x8000;
constexpr std::uint64_t MinHeaderSize = 7, FileFieldsEnd = 32, LargeFieldsEnd = 40;
constexpr unsigned UnixHost = 3, UnicodeName = 0x0200;
constexpr std::uint64_t UnixTypeMask = 0xf000, UnixSymbolicLink = 0xa000;

ArchiveEntry EntryOf(std::string_view header, unsigned flags) {
    const bool large = flags & LargeSizes;
    std::uint64_t size = LittleEndian(header, 11, 4);
    if (large)
        size |= LittleEndian(header, 36, 4) << 32;
    const auto host = static_cast<unsigned>(LittleEndian(header, 15, 1));
    const std::uint64_t nameSize = LittleEndian(header, 26, 2);
    const std::uint64_t attributes = LittleEndian(header, 28, 4);
    const std::size_t nameAt = large ? LargeFieldsEnd : FileFieldsEnd;
    ArchiveEntry entry{Rar4EntryName(header.substr(nameAt, static_cast<std::size_t>(nameSize)),
                                     (flags & UnicodeName) != 0, host),
                       EntryKind::File, size};
    if ((flags & FolderMask) == FolderMask) {
        entry.Kind = EntryKind::Folder;
        entry.Size = 0;
    } else if (host == UnixHost && (attributes & UnixTypeMask) == UnixSymbolicLink) {
        entry.Kind = EntryKind::SymbolicLink;
    }
    return entry;
}

VolumeEnd Walk(BlockReader &file, std::uint64_t at, Entries &entries,
               const std::atomic<bool> &stop) {
    bool lastSplitAfter = false;
    while (at < file.Size() && !stop) {
        const std::string_view base = file.ReadAt(at, MinHeaderSize);
        if (base.size() < MinHeaderSize)
            return {};
        const int type = static_cast<unsigned char>(base[2]);
        const auto flags = static_cast<unsigned>(LittleEndian(base, 3, 2));
        const std::uint64_t headerSize = LittleEndian(base, 5, 2);
        if (headerSize < MinHeaderSize || !FitsIn(file.Size(), at, headerSize))
            return {};
        if (type == MainHeader && (flags & EncryptedHeaders))
            return {};
        if (type == EndHeader)
            return {true, (flags & MoreVolumesFlag) != 0};
        const std::string_view header = file.ReadAt(at, static_cast<std::size_t>(headerSize));
        if (header.size() != headerSize)
            return {};
        const bool sized = type == FileHeader || type == ServiceHeader;
        const std::uint64_t fieldsEnd = (flags & LargeSizes) ? LargeFieldsEnd : FileFieldsEnd;
        if ((sized && headerSize < fieldsEnd) || ((flags & LongBlock) && headerSize < 11))
            return {};
        std::uint64_t dataSize = 0;
        if (sized || (flags & LongBlock))
            dataSize = LittleEndian(header, 7, 4);
        if (sized && (flags & LargeSizes))
            dataSize |= LittleEndian(header, 32, 4) << 32;
        if (type == FileHeader) {
            if (headerSize < fieldsEnd + LittleEndian(header, 26, 2))
                return {};
            if (!(flags & SplitBefore))
                entries.push_back(EntryOf(header, flags));
            lastSplitAfter = flags & SplitAfter;
        }
        if (!FitsIn(file.Size(), at + headerSize, dataSize))
            return {};
        at += headerSize + dataSize;
    }
    // Made without an end-of-archive block: the volume ends after a whole
    // block, and the archive goes on where its last entry does.
    return {!stop, lastSplitAfter};
}

} // namespace rar4

VolumeEnd WalkVolume(const std::string &path, Entries &entries, const std::atomic<bool> &stop) {
    const platform::ReadOnlyFile file(path);
    if (!file.IsOpen())
        return {};
    // Only headers are wanted: the kernel's read-ahead would read the data
    // the walk jumps over, the whole archive on a slow medium.
    posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_RANDOM);
    const ArchiveStart start = FindArchiveStart(file);
    BlockReader blocks(file);
    if (start.Format == RarFormat::Rar5)
        return rar5::Walk(blocks, start.FirstBlock, entries, stop);
    if (start.Format == RarFormat::Rar4)
        return rar4::Walk(blocks, start.FirstBlock, entries, stop);
    return {};
}

} // namespace

std::optional<std::vector<ArchiveEntry>> ReadArchiveEntries(const std::string &firstVolume,
                                                            const std::atomic<bool> &stop) {
    Entries entries;
    std::set<std::string> seen;
    std::string volume = firstVolume;
    while (seen.insert(volume).second) {
        const VolumeEnd end = WalkVolume(volume, entries, stop);
        if (!end.Known || stop)
            return std::nullopt;
        if (!end.MoreVolumes)
            return entries;
        const std::optional<std::string> next = VolumeAfter(volume);
        if (!next)
            return std::nullopt;
        volume = *next;
    }
    return std::nullopt;
}

} // namespace extract
