// IsMainHeaderBroken on real and crafted archive files of both formats: the
// first block after the signature must be a whole main header.
#include "extract/MainHeader.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace extract::test {
namespace {

// A rar-made RAR 5 archive of two files (made once per test).
std::string Rar5(const TempDir &temp, const std::string &options = "") {
    // Random bytes from seed 41 and a short text give the archive two entries; -m0 below stores
    // them unpacked.
    WriteFile(temp / "src/a.bin", RandomBytes(3000, 41));
    WriteFile(temp / "src/b.txt", "b\n");
    // rar's a command adds to an archive that already exists, so an earlier made.rar is removed
    // first and the new archive holds only these two files.
    std::filesystem::remove(temp / "made.rar");
    // The options go between -m0 and the archive name, and with none the shell just sees an extra
    // space. On failure the returned text is "rar failed", which is written out like any archive.
    if (!RunRar(temp / "src", "a -m0 " + options + " '" + temp / "made.rar" + "' a.bin b.txt"))
        return "rar failed";
    return ReadFile(temp / "made.rar");
}

// The archive with its first block's header (type onward) given the new type,
// its CRC32 made to match: a block the library reads as whole.
std::string WithFirstBlockType(std::string bytes, std::uint64_t type) {
    const Rar5Block first = Rar5Blocks(bytes).front();
    // Skipping the CRC32 and the size byte lands on the type field. This holds only while the
    // header size fits in one variable-length byte, that is, a header shorter than 128 bytes.
    constexpr std::size_t SizeFieldEnd = 5; // CRC32 and a one-byte header size
    std::string header =
        bytes.substr(first.Start + SizeFieldEnd, first.HeaderEnd - first.Start - SizeFieldEnd);
    // The type is written as one byte, which holds for the values 2, 3 and 5 the rows use.
    // Rar5Header wraps the changed bytes with a size and a matching CRC32. Only the header span is
    // replaced, so the block's data area stays where it was.
    header[0] = static_cast<char>(type);
    return bytes.replace(first.Start, first.HeaderEnd - first.Start, Rar5Header(header));
}

std::string WithoutFirstBlock(std::string bytes) {
    // Everything from the block's start to DataEnd goes, header and data area alike, so the next
    // block follows the signature directly.
    const Rar5Block first = Rar5Blocks(bytes).front();
    return bytes.erase(first.Start, first.DataEnd - first.Start);
}

std::string Flipped(std::string bytes, std::size_t at) {
    // XOR with 0x01 toggles the lowest bit, so the byte changes whatever its value.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

struct Row {
    const char *what;
    std::function<std::string(const TempDir &temp)> bytes;
    bool broken;
};

TEST(MainHeader, TheFirstBlockMustBeAWholeMainHeader) {
    // The main header sits right after the 8-byte RAR 5 signature or the 7-byte RAR 4 one. In RAR
    // 5, +6 is past the CRC32, the size and the type, on the flags. In RAR 4, +3 is past the CRC16
    // and the type, on the low flags byte.
    constexpr std::size_t Rar5MainStart = 8, Rar4MainStart = 7;
    // Put in front of an archive, these 5000 filler bytes push the signature off the file's start,
    // and that row still expects a whole main header to be found.
    const std::string stub(5000, 'X'); // a self-extractor's program before the archive
    const std::string rar4Entry = Rar4Entry(Rar4FileType, Rar4LongBlock, "a.txt", "a\n");
    const std::string rar4 = Rar4Signature + Rar4MainHeader(0) + rar4Entry + Rar4EndBlock(0);
    // Each lambda takes the TempDir, so every RAR 5 row makes its archive in its own folder. Only
    // bytes that are no archive at all, plain text or nothing, count as not broken without a main
    // header.
    const std::vector<Row> rows = {
        {"RAR 5 whole", [](const TempDir &t) { return Rar5(t); }, false},
        {"RAR 5 behind a program", [&](const TempDir &t) { return stub + Rar5(t); }, false},
        {"RAR 5 headers encrypted: the encryption header comes first",
         [](const TempDir &t) { return Rar5(t, "-hppass"); }, false},
        {"RAR 5 volume", [](const TempDir &t) { return Rar5(t, "-v2k"); }, false},
        {"RAR 5 file block where the main header belongs",
         [](const TempDir &t) { return WithFirstBlockType(Rar5(t), 2); }, true},
        {"RAR 5 service block there",
         [](const TempDir &t) { return WithFirstBlockType(Rar5(t), 3); }, true},
        {"RAR 5 end-of-archive block there",
         [](const TempDir &t) { return WithFirstBlockType(Rar5(t), 5); }, true},
        {"RAR 5 main header taken out", [](const TempDir &t) { return WithoutFirstBlock(Rar5(t)); },
         true},
        {"RAR 5 main header's CRC32 wrong",
         [](const TempDir &t) { return Flipped(Rar5(t), Rar5MainStart); }, true},
        {"RAR 5 main header's flags changed",
         [](const TempDir &t) { return Flipped(Rar5(t), Rar5MainStart + 6); }, true},
        {"RAR 5 cut inside the main header",
         [](const TempDir &t) { return Rar5(t).substr(0, Rar5MainStart + 6); }, true},
        {"RAR 5 signature alone", [](const TempDir &t) { return Rar5(t).substr(0, Rar5MainStart); },
         true},
        {"RAR 4 whole", [&](const TempDir &) { return rar4; }, false},
        {"RAR 4 file block where the main header belongs",
         [&](const TempDir &) { return Rar4Signature + rar4Entry + Rar4EndBlock(0); }, true},
        {"RAR 4 service block there",
         [&](const TempDir &) {
             // No end block follows here, so the row depends only on a service block standing
             // first.
             return Rar4Signature + Rar4Entry(Rar4ServiceType, 0, "CMT", "c") + rar4Entry;
         },
         true},
        {"RAR 4 main header's CRC16 wrong",
         [&](const TempDir &) { return Flipped(rar4, Rar4MainStart); }, true},
        {"RAR 4 main header's flags changed",
         [&](const TempDir &) { return Flipped(rar4, Rar4MainStart + 3); }, true},
        {"RAR 4 cut inside the main header",
         [&](const TempDir &) { return rar4.substr(0, Rar4MainStart + 9); }, true},
        {"not an archive", [](const TempDir &) { return std::string("plain text\n"); }, false},
        {"empty file", [](const TempDir &) { return std::string(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh TempDir, so its archive and data.rar start in an empty folder.
        TempDir temp;
        WriteFile(temp / "data.rar", row.bytes(temp));
        EXPECT_EQ(IsMainHeaderBroken(temp / "data.rar"), row.broken);
    }
}

TEST(MainHeader, AFileThatIsNotThereCannotBeJudged) {
    TempDir temp;
    // A path that does not exist is reported as not broken, like a file that is no archive.
    EXPECT_FALSE(IsMainHeaderBroken(temp / "gone.rar"));
}

} // namespace
} // namespace extract::test
