#include "MainHeader.h"

#include "extract/ArchiveFormat.h"
#include "platform/system/SystemServices.h"

#include <cstdint>
#include <optional>
#include <string>

namespace extract {

namespace {

using platform::ReadOnlyFile;

// RAR 5: CRC32 of the size field and the header, the header size, then the
// header (type first). The CRC is over everything after its own four bytes.
bool IsRar5MainHeaderBroken(const ReadOnlyFile &file, std::uint64_t at) {
    constexpr std::uint64_t MainHeader = 1, EncryptionHeader = 4;
    constexpr std::uint64_t MaxHeaderSize = 0x200000;
    constexpr std::size_t SizeFieldsEnd = 7; // CRC32 and a header size of up to 3 bytes
    const std::string start = file.ReadAt(at, SizeFieldsEnd);
    std::size_t field = 4;
    const std::optional<std::uint64_t> headerSize = Vint(start, field);
    if (!headerSize || *headerSize == 0 || *headerSize > MaxHeaderSize)
        return true;
    const std::string block = file.ReadAt(at, field + static_cast<std::size_t>(*headerSize));
    if (block.size() != field + *headerSize)
        return true;
    const std::string_view checked = std::string_view(block).substr(4);
    if (Crc32(checked) != LittleEndian(block, 0, 4))
        return true;
    std::size_t typeField = field;
    const std::optional<std::uint64_t> type = Vint(block, typeField);
    return !type || (*type != MainHeader && *type != EncryptionHeader);
}

// RAR 1.5-4: CRC16 (the low half of the CRC32 of the rest of the header),
// type, flags, header size, then the type's own fields.
bool IsRar4MainHeaderBroken(const ReadOnlyFile &file, std::uint64_t at) {
    constexpr int MainHeader = 0x73;
    constexpr std::size_t BaseSize = 7;
    const std::string base = file.ReadAt(at, BaseSize);
    if (base.size() < BaseSize || static_cast<unsigned char>(base[2]) != MainHeader)
        return true;
    const auto headerSize = static_cast<std::size_t>(LittleEndian(base, 5, 2));
    if (headerSize < BaseSize)
        return true;
    const std::string header = file.ReadAt(at, headerSize);
    if (header.size() != headerSize)
        return true;
    return (Crc32(std::string_view(header).substr(2)) & 0xFFFFu) != LittleEndian(header, 0, 2);
}

} // namespace

bool IsMainHeaderBroken(const std::string &archivePath) {
    const ReadOnlyFile file(archivePath);
    if (!file.IsOpen())
        return false;
    const ArchiveStart start = FindArchiveStart(file);
    if (start.Format == RarFormat::Rar5)
        return IsRar5MainHeaderBroken(file, start.FirstBlock);
    if (start.Format == RarFormat::Rar4)
        return IsRar4MainHeaderBroken(file, start.FirstBlock);
    return false;
}

} // namespace extract
