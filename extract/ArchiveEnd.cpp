#include "ArchiveEnd.h"

#include "platform/SystemServices.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace extract {

namespace {

using platform::ReadOnlyFile;

constexpr std::string_view Rar4Signature{"Rar!\x1a\x07\x00", 7};
constexpr std::string_view Rar5Signature{"Rar!\x1a\x07\x01\x00", 8};
// A self-extracting archive carries its program before the signature; the
// library looks this far for it.
constexpr std::size_t MaxSignatureOffset = 0x200000;

enum class Verdict { Whole, CutShort, Unknown };

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

// RAR 5 variable-length number: 7 bits per byte, lowest first, high bit set
// on all but the last byte. Nothing when the bytes end first or it overflows.
std::optional<std::uint64_t> Vint(std::string_view bytes, std::size_t &at) {
    std::uint64_t value = 0;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// RAR 5: CRC32, header size, then the header (type, flags, [extra size],
// [data size], ...) and the data area.
Verdict WalkRar5(const ReadOnlyFile &file, std::uint64_t at) {
    constexpr std::uint64_t EncryptionHeader = 4, EndHeader = 5;
    constexpr std::uint64_t HasExtra = 0x1, HasData = 0x2, MoreVolumes = 0x1;
    constexpr std::size_t MaxHeaderSize = 0x200000;
    // Most headers are short: one read takes the size fields and the header.
    constexpr std::size_t FirstRead = 256;
    while (at < file.Size()) {
        const std::string start = file.ReadAt(at, FirstRead);
        std::size_t field = 4;
        const std::optional<std::uint64_t> headerSize =
            Vint(std::string_view(start).substr(0, 7), field);
        if (!headerSize || *headerSize == 0 || *headerSize > MaxHeaderSize)
            return Verdict::CutShort;
        const std::uint64_t headerStart = at + field;
        const std::string header =
            field + *headerSize <= start.size()
                ? start.substr(field, static_cast<std::size_t>(*headerSize))
                : file.ReadAt(headerStart, static_cast<std::size_t>(*headerSize));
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
        if (*type == EndHeader) {
            const std::optional<std::uint64_t> endFlags = Vint(header, pos);
            return endFlags && !(*endFlags & MoreVolumes) ? Verdict::Whole : Verdict::CutShort;
        }
        const std::uint64_t next = headerStart + *headerSize;
        if (!dataSize || *dataSize > file.Size() - std::min(next, file.Size()))
            return Verdict::CutShort;
        at = next + *dataSize;
    }
    return Verdict::CutShort;
}

// RAR 1.5-4: CRC16, type, flags, header size (2 bytes each but the type),
// then with the long-block flag a 32-bit data size; file and service headers
// may add a high 32 bits.
Verdict WalkRar4(const ReadOnlyFile &file, std::uint64_t at) {
    constexpr int MainHeader = 0x73, FileHeader = 0x74, ServiceHeader = 0x7a, EndHeader = 0x7b;
    constexpr unsigned EncryptedHeaders = 0x0080, LongBlock = 0x8000, LargeSizes = 0x0100;
    constexpr unsigned MoreVolumes = 0x0001;
    while (at < file.Size()) {
        const std::string base = file.ReadAt(at, 36);
        if (base.size() < 7)
            return Verdict::CutShort;
        const int type = static_cast<unsigned char>(base[2]);
        const auto flags = static_cast<unsigned>(LittleEndian(base, 3, 2));
        const std::uint64_t headerSize = LittleEndian(base, 5, 2);
        if (headerSize < 7)
            return Verdict::CutShort;
        if (type == MainHeader && (flags & EncryptedHeaders))
            return Verdict::Unknown;
        if (type == EndHeader)
            return flags & MoreVolumes ? Verdict::CutShort : Verdict::Whole;
        std::uint64_t dataSize = 0;
        if (flags & LongBlock) {
            if (base.size() < 11 || headerSize < 11)
                return Verdict::CutShort;
            dataSize = LittleEndian(base, 7, 4);
        }
        if ((type == FileHeader || type == ServiceHeader) && (flags & LargeSizes)) {
            if (base.size() < 36 || headerSize < 36)
                return Verdict::CutShort;
            dataSize |= LittleEndian(base, 32, 4) << 32;
        }
        if (headerSize + dataSize > file.Size() - at)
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
    const std::string head = file.ReadAt(0, MaxSignatureOffset + Rar5Signature.size());
    const std::size_t rar5 = head.find(Rar5Signature);
    const std::size_t rar4 = head.find(Rar4Signature);
    Verdict verdict = Verdict::Unknown;
    if (rar5 != std::string::npos && rar5 <= MaxSignatureOffset && rar5 <= rar4)
        verdict = WalkRar5(file, rar5 + Rar5Signature.size());
    else if (rar4 != std::string::npos && rar4 <= MaxSignatureOffset)
        verdict = WalkRar4(file, rar4 + Rar4Signature.size());
    return verdict == Verdict::CutShort;
}

} // namespace extract
