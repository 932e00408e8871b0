/*
 * Finds where a RAR archive's blocks begin by searching the head of a file for either format's
 * signature, and provides the number decoders and header checksum that the block walks use.
 * FindArchiveStart tries a short read at offset 0 first and searches the whole reach only when
 * that fails.
 */
#include "ArchiveFormat.h"

#include <array>
#include <string>
#include <string_view>

namespace extract {

namespace {

constexpr std::string_view Rar4Signature{"Rar!\x1a\x07\x00", 7};
constexpr std::string_view Rar5Signature{"Rar!\x1a\x07\x01\x00", 8};
// The library looks this far into a file for the signature.
constexpr std::size_t MaxSignatureOffset = 0x200000;

ArchiveStart FindIn(const std::string &head) {
    const std::size_t rar5 = head.find(Rar5Signature);
    const std::size_t rar4 = head.find(Rar4Signature);
    // npos is the largest size_t, so a missing RAR 4 signature never blocks a RAR 5 match;
    // whichever signature comes first wins.
    if (rar5 != std::string::npos && rar5 <= MaxSignatureOffset && rar5 <= rar4)
        return {RarFormat::Rar5, rar5 + Rar5Signature.size()};
    if (rar4 != std::string::npos && rar4 <= MaxSignatureOffset)
        return {RarFormat::Rar4, rar4 + Rar4Signature.size()};
    return {};
}

} // namespace

ArchiveStart FindArchiveStart(const platform::ReadOnlyFile &file) {
    // Most archives start with the signature: a short read settles those
    // without reading the whole reach.
    const ArchiveStart atStart = FindIn(file.ReadAt(0, Rar5Signature.size()));
    if (atStart.Format != RarFormat::None)
        return atStart;
    // The read covers the limit plus one signature, so a signature that starts exactly at
    // MaxSignatureOffset is still found.
    return FindIn(file.ReadAt(0, MaxSignatureOffset + Rar5Signature.size()));
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    // Bytes 0x34 0x12 with size 2 give 0x1234.
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

std::optional<std::uint64_t> Vint(std::string_view bytes, std::size_t &at) {
    std::uint64_t value = 0;
    // Shifts 0 through 63 allow ten bytes. For example, 0x85 0x01 gives 5 | (1 << 7) = 133.
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

std::uint32_t Crc32(std::string_view bytes) {
    // The table is built once, on the first call.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace extract
