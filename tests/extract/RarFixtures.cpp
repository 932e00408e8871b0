/*
 * Builds and inspects archive bytes for the extraction tests: seeded random content, a snapshot of
 * an extracted folder, a walker over RAR5 blocks, and makers of RAR 4 blocks. Rar5Blocks gives
 * each block's bounds, and ReplaceInHeaders uses them to patch text inside headers and rewrite
 * each header's CRC32. The RAR 4 helpers stack a signature, a main header, stored file entries and
 * an optional end block, with Rar4Block filling in each header's CRC16 and size. Rar4HeaderOf
 * depends on the fixed layout that Rar4FileFields writes, which puts every name 32 bytes into its
 * header.
 */
#include "RarFixtures.h"

#include "extract/ArchiveFormat.h"

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace extract::test {

// The same seed and count always give the same bytes, because mt19937 is deterministic; each byte
// keeps the low 8 bits of one 32-bit draw.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

std::map<std::string, std::string> ReadTree(const std::string &root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // The link test comes before is_directory because is_directory follows the link, so a link
        // to a folder would otherwise be stored as "<dir>"; the iterator does not descend into
        // linked folders.
        if (entry.is_symlink())
            tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[relative] = "<dir>";
        else
            tree[relative] = ReadFile(entry.path().string());
    }
    return tree;
}

namespace {

// A RAR5 variable-length number; the fixtures work on archives that must be
// whole, so a number cut short is a fault of the test.
std::uint64_t ReadVint(const std::string &bytes, std::size_t &at) {
    // An empty result means the bytes ran out, and it becomes an exception so that a malformed
    // fixture fails its test instead of being parsed further.
    if (const std::optional<std::uint64_t> value = Vint(bytes, at))
        return *value;
    throw std::runtime_error("truncated RAR5 number");
}

// The RAR5 signature is 8 bytes, so the first block header begins right after it.
constexpr std::size_t SignatureSize = 8;

} // namespace

// Each block is a 4-byte CRC32, a vint header size counted from just after that vint, then a vint
// type, vint flags, an optional extra-area size and an optional data size. For example, at 8 with
// a one-byte size of 10 at 12, field becomes 13 and HeaderEnd becomes 23; with no data the next
// block starts at 23.
std::vector<Rar5Block> Rar5Blocks(const std::string &archive) {
    std::vector<Rar5Block> blocks;
    std::size_t at = SignatureSize;
    // The walk needs at least a CRC plus one size byte, so fewer than five bytes left over are
    // ignored rather than parsed.
    while (at + 4 < archive.size()) {
        Rar5Block block{};
        block.Start = at;
        std::size_t field = at + 4;
        const std::uint64_t headerSize = ReadVint(archive, field);
        // The header size counts from the byte after the size vint, so HeaderEnd is fixed before
        // the type is read.
        block.HeaderEnd = field + headerSize;
        block.Type = ReadVint(archive, field);
        const std::uint64_t flags = ReadVint(archive, field);
        if (flags & 0x1) // extra area present
            ReadVint(archive, field);
        // Flag 0x2 marks a data area after the header; without it, DataEnd equals HeaderEnd.
        const std::uint64_t dataSize = (flags & 0x2) ? ReadVint(archive, field) : 0;
        block.DataEnd = block.HeaderEnd + dataSize;
        blocks.push_back(block);
        at = block.DataEnd;
    }
    return blocks;
}

// The size vint holds 7 bits per byte, low group first, with the high bit set while more follow.
// For example, 200 bytes gives 0xC8 then 0x01, and 0 gives a single 0x00. The CRC covers the size
// and the header, which is the same range Rar5Blocks places between Start+4 and HeaderEnd.
std::string Rar5Header(const std::string &header) {
    std::string sized;
    for (std::uint64_t size = header.size();; size >>= 7) {
        sized += static_cast<char>((size & 0x7f) | (size > 0x7f ? 0x80 : 0));
        if (size <= 0x7f)
            break;
    }
    sized += header;
    const std::uint32_t crc = Crc32(sized);
    std::string block;
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(crc >> (8 * i));
    return block + sized;
}

int ReplaceInHeaders(std::string &archive, const std::string &from, const std::string &to) {
    // Equal lengths keep every block boundary in place, so the offsets Rar5Blocks computed before
    // any change stay valid for all the blocks.
    if (from.size() != to.size())
        throw std::invalid_argument("replacement must keep the length");
    int changed = 0;
    for (const Rar5Block &block : Rar5Blocks(archive)) {
        // The search starts past the CRC, and only the first match per block is taken. A match
        // that begins in the data area or in a later block fails the HeaderEnd check, and that
        // block is left unchanged.
        const std::size_t found = archive.find(from, block.Start + 4);
        if (found == std::string::npos || found + from.size() > block.HeaderEnd)
            continue;
        archive.replace(found, to.size(), to);
        // The CRC is recomputed over the size vint and the header body, the same range Rar5Header
        // covers.
        const std::uint32_t crc = Crc32(
            std::string_view(archive).substr(block.Start + 4, block.HeaderEnd - block.Start - 4));
        for (int i = 0; i < 4; ++i)
            archive[block.Start + i] = static_cast<char>(crc >> (8 * i));
        ++changed;
    }
    return changed;
}

namespace {

// Writes the low size bytes of value, least significant first; a size above 4 would only add zero
// bytes.
void PutLittleEndian(std::string &bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

// The 7 common bytes (CRC16, type, flags, size) plus 25 bytes of fixed file fields put the name at
// offset 32.
constexpr std::size_t Rar4NameOffset = 32; // fixed part of a file header

// Packed size, unpacked size, host, CRC32, time, version, method, name size,
// mode: the fixed part of a file header after the common fields.
std::string Rar4FileFields(std::uint64_t packed, const std::string &data, std::size_t nameSize) {
    std::string fields;
    // Only the low 32 bits of packed fit here; Rar4WrappingHeader appends the high half after
    // these fields.
    PutLittleEndian(fields, static_cast<std::uint32_t>(packed), 4);
    PutLittleEndian(fields, static_cast<std::uint32_t>(data.size()), 4); // unpacked
    PutLittleEndian(fields, 3, 1);                                       // made on Unix
    PutLittleEndian(fields, Crc32(data), 4);
    PutLittleEndian(fields, 0x5A210000, 4); // 2025-01-01, DOS time
    PutLittleEndian(fields, 20, 1);         // version needed
    PutLittleEndian(fields, 0x30, 1);       // stored
    PutLittleEndian(fields, static_cast<std::uint32_t>(nameSize), 2);
    PutLittleEndian(fields, 0100644, 4); // file mode
    return fields;
}

} // namespace

// The length is passed explicitly so that the trailing NUL becomes part of the signature instead
// of ending it.
const std::string Rar4Signature("Rar!\x1a\x07\x00", 7);

// CRC16 (low half of the CRC32 of what follows it), then the given type,
// flags and fields, with the header size filled in.
std::string Rar4Block(int type, std::uint32_t flags, const std::string &fields) {
    std::string header(1, static_cast<char>(type));
    PutLittleEndian(header, flags, 2);
    // The size counts the CRC16 too: 2 + 1 + 2 + 2 plus the fields. For example, the main header's
    // 6 zero bytes give 13.
    PutLittleEndian(header, static_cast<std::uint32_t>(2 + 1 + 2 + 2 + fields.size()), 2);
    header += fields;
    std::string block;
    PutLittleEndian(block, Crc32(header) & 0xFFFF, 2);
    return block + header;
}

std::string Rar4MainHeader(std::uint32_t flags) {
    return Rar4Block(0x73, flags, std::string(6, '\0'));
}

std::string Rar4Entry(int type, std::uint32_t flags, const std::string &name,
                      const std::string &data) {
    // The packed size equals the data size because the data is stored uncompressed; the data
    // follows the block, outside the CRC16.
    return Rar4Block(type, flags, Rar4FileFields(data.size(), data, name.size()) + name) + data;
}

std::string Rar4EndBlock(std::uint32_t flags) {
    constexpr std::uint32_t SkipIfUnknown = 0x4000;
    return Rar4Block(0x7b, SkipIfUnknown | flags, "");
}

std::string Rar4WrappingHeader() {
    constexpr std::uint64_t HeaderSize = 36;
    // The subtraction wraps in unsigned arithmetic to 2^64 - 36. Its low half goes in the packed
    // field and its high half follows the mode, which gives 7 + 25 + 4 = 36 header bytes with an
    // empty name, matching HeaderSize.
    const std::uint64_t packed = 0 - HeaderSize;
    std::string fields = Rar4FileFields(packed, "", 0);
    PutLittleEndian(fields, static_cast<std::uint32_t>(packed >> 32), 4);
    return Rar4Block(Rar4FileType, Rar4LongBlock | Rar4LargeSizes, fields);
}

std::string Rar4Archive(const std::vector<std::pair<std::string, std::string>> &files,
                        bool endBlock) {
    std::string archive = Rar4Signature + Rar4MainHeader(0);
    for (const auto &[name, data] : files)
        archive += Rar4Entry(Rar4FileType, Rar4LongBlock, name, data);
    if (endBlock)
        archive += Rar4EndBlock(0);
    return archive;
}

std::size_t Rar4HeaderOf(const std::string &archive, const std::string &name) {
    // The first occurrence of name is taken as the one in its entry's header; stepping back 32
    // bytes lands on that header's CRC16.
    return archive.find(name) - Rar4NameOffset;
}

} // namespace extract::test
