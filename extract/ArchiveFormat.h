#pragma once
// Where a RAR archive's blocks start in a file, and in which of the two block
// formats: RAR 1.5-4 or RAR 5. A self-extracting archive carries its program
// before the signature.
#include "platform/system/SystemServices.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace extract {

enum class RarFormat { None, Rar4, Rar5 };

struct ArchiveStart {
    RarFormat Format = RarFormat::None;
    std::uint64_t FirstBlock = 0; // just past the signature
};

// The first signature within the reach the library searches; Format None
// when the file holds neither (or is not open).
ArchiveStart FindArchiveStart(const platform::ReadOnlyFile &file);

// Little-endian number of size bytes (at most 8) at bytes[at].
std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size);

// RAR 5 variable-length number at bytes[at], at moved past it: 7 bits per
// byte, lowest first, high bit set on all but the last byte. Nothing when the
// bytes end first or it runs past ten bytes.
std::optional<std::uint64_t> Vint(std::string_view bytes, std::size_t &at);

// The CRC-32 both formats check their headers with (RAR 1.5-4 keeps its low
// 16 bits).
std::uint32_t Crc32(std::string_view bytes);

} // namespace extract
