#include "ArchiveEnd.h"

#include "extract/ArchiveFormat.h"
#include "extract/BlockReader.h"
#include "platform/system/SystemServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace extract {

namespace {

using platform::ReadOnlyFile;

enum class Verdict { Whole, CutShort, Unknown };

// RAR 5: CRC32, header size, then the header (type, flags, [extra size],
// [data size], the type's own fields) and the data area. Every block takes
// at least its size field and one header byte, so each step moves forward.
Verdict WalkRar5(BlockReader &file, std::uint64_t at) {
    constexpr std::uint64_t MainHeader = 1, EncryptionHeader = 4, EndHeader = 5;
    constexpr std::uint64_t HasExtra = 0x1, HasData = 0x2;
    constexpr std::uint64_t VolumeArchive = 0x1, MoreVolumes = 0x1;
    constexpr std::size_t MaxHeaderSize = 0x200000;
    constexpr std::size_t SizeFieldsEnd = 7; // CRC32 and a header size of up to 3 bytes
    bool volume = false;
    while (at < file.Size()) {
        std::size_t field = 4;
        const std::optional<std::uint64_t> headerSize = Vint(file.ReadAt(at, SizeFieldsEnd), field);
        if (!headerSize || *headerSize == 0 || *headerSize > MaxHeaderSize)
            return Verdict::CutShort;
        const std::uint64_t headerStart = at + field;
        const std::string_view header =
            file.ReadAt(headerStart, static_cast<std::size_t>(*headerSize));
        if (header.size() != *headerSize)
            return Verdict::CutShort;
        std::size_t pos = 0;
        const std::optional<std::uint64_t> type = Vint(header, pos);
        const std::optional<std::uint64_t> flags = Vint(header, pos);
        if (!type || !flags)
            return Verdict::CutShort;
        if (*type == EncryptionHeader)
            return Verdict::Unknown;
        std::optional<std::uint64_t> dataSize = 0;
        if (*flags & HasExtra && !Vint(header, pos))
            return Verdict::CutShort;
        if (*flags & HasData)
            dataSize = Vint(header, pos);
        if (*type == MainHeader) {
            const std::optional<std::uint64_t> archiveFlags = Vint(header, pos);
            volume = archiveFlags && (*archiveFlags & VolumeArchive);
        }
        if (*type == EndHeader) {
            // A header too short to hold the end-of-archive flags says no
            // more than "no more volumes"; the library reads it so. Only a
            // volume goes on in another.
            const std::optional<std::uint64_t> endFlags = Vint(header, pos);
            return endFlags && volume && (*endFlags & MoreVolumes) ? Verdict::CutShort
                                                                   : Verdict::Whole;
        }
        const std::uint64_t next = headerStart + *headerSize;
        if (!dataSize || !FitsIn(file.Size(), next, *dataSize))
            return Verdict::CutShort;
        at = next + *dataSize;
    }
    return Verdict::CutShort;
}

// RAR 1.5-4: CRC16, type, flags, header size (2 bytes each but the type),
// then the data size: in file and service headers always (the packed size,
// with its high 32 bits under the large-size flag), in other blocks only with
// the long-block flag. A header is at least 7 bytes, so each step moves
// forward.
Verdict WalkRar4(BlockReader &file, std::uint64_t at) {
    constexpr int MainHeader = 0x73, FileHeader = 0x74, ServiceHeader = 0x7a, EndHeader = 0x7b;
    constexpr unsigned EncryptedHeaders = 0x0080, VolumeArchive = 0x0001;
    constexpr unsigned LongBlock = 0x8000, LargeSizes = 0x0100, MoreVolumes = 0x0001;
    constexpr std::uint64_t MinHeaderSize = 7, SizeFieldEnd = 11, HighSizeEnd = 36;
    bool volume = false;
    while (at < file.Size()) {
        const std::string_view base = file.ReadAt(at, HighSizeEnd);
        if (base.size() < MinHeaderSize)
            return Verdict::CutShort;
        const int type = static_cast<unsigned char>(base[2]);
        const auto flags = static_cast<unsigned>(LittleEndian(base, 3, 2));
        const std::uint64_t headerSize = LittleEndian(base, 5, 2);
        if (headerSize < MinHeaderSize)
            return Verdict::CutShort;
        if (type == MainHeader) {
            if (flags & EncryptedHeaders)
                return Verdict::Unknown;
            volume = flags & VolumeArchive;
        }
        if (type == EndHeader)
            return volume && (flags & MoreVolumes) ? Verdict::CutShort : Verdict::Whole;
        const bool sizedBlock = type == FileHeader || type == ServiceHeader;
        std::uint64_t dataSize = 0;
        if (sizedBlock || (flags & LongBlock)) {
            if (base.size() < SizeFieldEnd || headerSize < SizeFieldEnd)
                return Verdict::CutShort;
            dataSize = LittleEndian(base, 7, 4);
        }
        if (sizedBlock && (flags & LargeSizes)) {
            if (base.size() < HighSizeEnd || headerSize < HighSizeEnd)
                return Verdict::CutShort;
            dataSize |= LittleEndian(base, 32, 4) << 32;
        }
        if (!FitsIn(file.Size(), at, headerSize) || !FitsIn(file.Size(), at + headerSize, dataSize))
            return Verdict::CutShort;
        at += headerSize + dataSize;
    }
    // Made without an end-of-archive block: ending right after a whole block
    // is all such an archive can show.
    return Verdict::Whole;
}

} // namespace

bool IsCutShort(const std::string &volumePath) {
    const ReadOnlyFile file(volumePath);
    if (!file.IsOpen())
        return false;
    const ArchiveStart start = FindArchiveStart(file);
    BlockReader blocks(file);
    Verdict verdict = Verdict::Unknown;
    if (start.Format == RarFormat::Rar5)
        verdict = WalkRar5(blocks, start.FirstBlock);
    else if (start.Format == RarFormat::Rar4)
        verdict = WalkRar4(blocks, start.FirstBlock);
    return verdict == Verdict::CutShort;
}

} // namespace extract
