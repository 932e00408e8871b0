#pragma once
// Where a RAR archive's blocks start in a file, and in which of the two block
// formats: RAR 1.5-4 or RAR 5. A self-extracting archive carries its program
// before the signature.
#include "platform/system/SystemServices.h"

#include <cstdint>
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

} // namespace extract
