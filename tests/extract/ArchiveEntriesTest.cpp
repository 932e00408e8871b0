// ReadArchiveEntries on real and crafted archives of both formats, checked
// against what "unrar lt" lists; and the archives whose entries cannot be
// known.
#include "extract/ArchiveEntries.h"
#include "RarFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace extract::test {
namespace {

// A stop flag that is never set. Every walk given it runs to its end; StopEndsTheWalkUnknown
// passes a set flag instead.
const std::atomic<bool> goOn = false;

// "path kind size" a line, as the walk lists the entries.
std::string Listed(const std::vector<ArchiveEntry> &entries) {
    std::string text;
    for (const ArchiveEntry &entry : entries) {
        // Any kind other than the three named is written as "file", both for the walk's entries
        // and for those rebuilt from unrar's output.
        const char *kind = entry.Kind == EntryKind::Folder         ? "folder"
                           : entry.Kind == EntryKind::SymbolicLink ? "symlink"
                           : entry.Kind == EntryKind::HardLink     ? "hardlink"
                                                                   : "file";
        text += entry.Path + " " + kind + " " + std::to_string(entry.Size) + "\n";
    }
    return text;
}

// Turns the walk's result into one comparable string: "unknown" when ReadArchiveEntries gives no
// value, otherwise the listing.
std::string Walked(const std::string &firstVolume) {
    const auto entries = ReadArchiveEntries(firstVolume, goOn);
    return entries ? Listed(*entries) : "unknown";
}

// The same from "unrar lt -v" (every volume): an entry that goes on in the
// next volume is listed there again, first after the volume's name, and
// counted once.
std::string ListedByUnrar(const std::string &firstVolume) {
    // LC_ALL=C.UTF-8 keeps unrar's labels untranslated, so the keys matched below stay the same,
    // and prints names as UTF-8. 2>&1 puts error text in the same output, where it matches no key.
    FILE *pipe = popen(("LC_ALL=C.UTF-8 unrar lt -v '" + firstVolume + "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    pclose(pipe);
    std::vector<ArchiveEntry> entries;
    std::istringstream lines(output);
    // Set by each "Archive: " line and cleared by the next Name. A Name that comes first in a
    // volume and equals the previous entry is the same split entry listed again. The earlier
    // record is then dropped and a new one is built from this listing, so split.bin from data.rar
    // and data.r00 yields one line.
    bool volumeStart = false;
    for (std::string line; std::getline(lines, line);) {
        // The key keeps its leading spaces, as in "        Name". A line without ": " gets an
        // empty key and value and matches nothing.
        const std::size_t colon = line.find(": ");
        const std::string key = colon == std::string::npos ? "" : line.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        if (line.rfind("Archive: ", 0) == 0) {
            volumeStart = true;
        } else if (key == "        Name") {
            if (volumeStart && !entries.empty() && entries.back().Path == value)
                entries.pop_back();
            // Each entry starts as a file of size 0, and the Type and Size lines that follow in
            // the same block fill it in.
            entries.push_back({value, EntryKind::File, 0});
            volumeStart = false;
        } else if (key == "        Type" && !entries.empty()) {
            entries.back().Kind = value == "Directory"            ? EntryKind::Folder
                                  : value == "Unix symbolic link" ? EntryKind::SymbolicLink
                                  : value == "Hard link"          ? EntryKind::HardLink
                                                                  : EntryKind::File;
        } else if (key == "        Size" && !entries.empty()) {
            entries.back().Size = std::stoull(value);
        }
    }
    return Listed(entries);
}

// Writes a RAR 5 variable-length integer: 7 bits per byte, lowest first, with the top bit set
// while more bytes follow. For example, 300 (0x12C) becomes 0xAC 0x02. The do-while still writes
// one 0x00 byte for 0.
void PutVint(std::string &bytes, std::uint64_t value) {
    do {
        bytes += static_cast<char>((value & 0x7f) | (value > 0x7f ? 0x80 : 0));
        value >>= 7;
    } while (value != 0);
}

// A RAR 5 archive of stored entries whose headers say the given unpacked
// sizes: sizes rar would take minutes to make for real.
std::string Rar5Crafted(const std::vector<std::pair<std::string, std::uint64_t>> &files) {
    // The signature has to be built with an explicit length of 8 because it contains a NUL byte.
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    archive += Rar5Header(std::string("\x01\x00\x00", 3)); // main header
    for (const auto &[name, size] : files) {
        std::string header;
        PutVint(header, 2);   // file header
        PutVint(header, 0x2); // with a data area
        PutVint(header, 3);   // of three bytes
        PutVint(header, 0);   // no time, no CRC
        // Only this header field carries the size, so 5 << 40 costs seven vint bytes here and no
        // data.
        PutVint(header, size);
        PutVint(header, 0644);
        PutVint(header, 0); // stored
        PutVint(header, 1); // made on Unix
        PutVint(header, name.size());
        // Every entry's data area holds the same three bytes, matching the data size of 3 written
        // above, whatever unpacked size the header claims.
        archive += Rar5Header(header + name) + "abc";
    }
    return archive + Rar5Header(std::string("\x05\x00\x00", 3)); // end of archive
}

// A RAR 4 file header with 64-bit sizes, followed by its data.
std::string Rar4Large(const std::string &name, std::uint64_t size, std::uint32_t flags,
                      const std::string &data, int host = 3 /* Unix */) {
    std::string fields;
    // Writes each field little-endian, low byte first, using exactly the given number of bytes.
    const auto put = [&fields](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            fields += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The packed size is the real length of the data, so skipping a block's data lands on the next
    // header even when the unpacked size claims gigabytes.
    put(data.size(), 4);
    put(size, 4);
    put(host, 1);
    put(0, 4);
    put(0x5A210000, 4);
    put(20, 1);
    put(0x30, 1);
    put(name.size(), 2);
    put(0100644, 4);
    put(0, 4);
    // With Rar4LargeSizes set, the size is split across two 32-bit words. For example, (1 << 32) +
    // 7 is written as 7 in the low word above and 1 here.
    put(size >> 32, 4);
    return Rar4Block(Rar4FileType, Rar4LongBlock | Rar4LargeSizes | flags, fields + name) + data;
}

// A RAR 4 name field under the Unicode flag: the 8-bit form, a NUL, the
// shared high byte, then per four characters a byte of their 2-bit modes
// followed by their bytes.
struct NameStep {
    int mode;
    std::string bytes;
};
std::string UnicodeNameField(const std::string &plain, unsigned char high,
                             const std::vector<NameStep> &steps) {
    std::string field = plain + '\0' + static_cast<char>(high);
    for (std::size_t i = 0; i < steps.size(); i += 4) {
        unsigned modes = 0;
        std::string bytes;
        for (std::size_t j = 0; j < 4 && i + j < steps.size(); ++j) {
            // The first character of a group of four takes the top two bits, the fourth the lowest
            // two. Modes 0, 0, 1, 1 give the byte 0x05, as in the first group of the Latin name
            // below.
            modes |= steps[i + j].mode << (6 - 2 * j);
            bytes += steps[i + j].bytes;
        }
        field += static_cast<char>(modes) + bytes;
    }
    return field;
}

constexpr std::uint32_t Rar4UnicodeName = 0x0200;

struct Row {
    const char *what;
    // Makes the archive in the folder; returns its first volume.
    std::function<std::string(const TempDir &temp)> make;
};

// Builds a tree with every entry kind the walk tells apart: a 300000-byte random file, an empty
// file, an empty folder, a short and a long symbolic link, and a hard link. -ol and -oh make rar
// keep the links as links.
std::string MadeByRar(const TempDir &temp, const std::string &options) {
    WriteFile(temp / "src/game/data/big.bin", RandomBytes(300000, 41));
    WriteFile(temp / "src/game/readme.txt", "read me\n");
    WriteFile(temp / "src/game/empty.txt", "");
    std::filesystem::create_directories(temp / "src/game/saves");
    symlink("readme.txt", (temp / "src/game/short-link").c_str());
    symlink("/a/target/path/long/enough/to/need/a/block/of/its/own/on/ext4/file/systems",
            (temp / "src/game/long-link").c_str());
    link((temp / "src/game/readme.txt").c_str(), (temp / "src/game/hard-link").c_str());
    std::filesystem::create_directory(temp / "out");
    if (!RunRar(temp / "src",
                "a -ma5 -ol -oh -r " + options + " '" + temp / "out/data.rar" + "' game"))
        return "rar failed";
    // Without -v, rar writes data.rar; with volumes, the first one is data.part1.rar. When rar
    // fails, the text "rar failed" is returned as the path.
    const std::string single = temp / "out/data.rar";
    return std::filesystem::exists(single) ? single : temp / "out/data.part1.rar";
}

TEST(ArchiveEntries, ListsWhatUnrarListsOnceEach) {
    const std::vector<Row> rows = {
        {"RAR 5, one archive: files, folders, links",
         [](const TempDir &t) { return MadeByRar(t, ""); }},
        {"RAR 5 in volumes, an entry split across three",
         [](const TempDir &t) { return MadeByRar(t, "-v100k"); }},
        {"RAR 5 with entries of 4 GiB and more",
         [](const TempDir &t) {
             // The sizes sit just past 32 bits (2^32 + 5) and far beyond it (5 << 40), with an
             // ordinary size of 3 between them.
             return t.Write("data.rar", Rar5Crafted({{"huge.bin", (1ull << 32) + 5},
                                                     {"small.txt", 3},
                                                     {"vast.bin", 5ull << 40}}));
         }},
        {"RAR 4, one archive, an entry of 4 GiB and more",
         [](const TempDir &t) {
             return t.Write("data.rar", Rar4Signature + Rar4MainHeader(0) +
                                            Rar4Large("huge.bin", (1ull << 32) + 7, 0, "abc") +
                                            Rar4Entry(Rar4FileType, Rar4LongBlock, "b.txt", "b\n") +
                                            Rar4EndBlock(0));
         }},
        {"RAR 4 in volumes, an entry split across two",
         [](const TempDir &t) {
             // Volumes in the older naming: data.rar first, then data.r00. split.bin begins with
             // "abc" under Rar4SplitAfter and goes on with "def". Both of its headers give 6, and
             // it is listed once.
             const std::string main = Rar4Signature + Rar4MainHeader(Rar4VolumeArchive);
             t.Write("data.r00", main + Rar4Large("split.bin", 6, 0x0001, "def") +
                                     Rar4Entry(Rar4FileType, Rar4LongBlock, "c.txt", "c\n") +
                                     Rar4EndBlock(0));
             return t.Write("data.rar", main +
                                            Rar4Entry(Rar4FileType, Rar4LongBlock, "a.txt", "a\n") +
                                            Rar4Large("split.bin", 6, Rar4SplitAfter, "abc") +
                                            Rar4EndBlock(Rar4MoreVolumes));
         }},
        {"RAR 4 names: Unicode in every encoding, UTF-8, made on Windows",
         [](const TempDir &t) {
             // The fourteen steps match the fourteen characters of the name and use modes 0, 1 and
             // 2. A fourth name is set in plain UTF-8, and a fifth is written from a Windows host.
             const std::string latin = UnicodeNameField("Gr?\xdf"
                                                        "e/n?me.txt",
                                                        0,
                                                        {{0, "G"},
                                                         {0, "r"},
                                                         {1, "\xfc"},
                                                         {1, "\xdf"},
                                                         {0, "e"},
                                                         {0, "/"},
                                                         {0, "n"},
                                                         {2, std::string("\xe4\x00", 2)},
                                                         {0, "m"},
                                                         {0, "e"},
                                                         {0, "."},
                                                         {0, "t"},
                                                         {0, "x"},
                                                         {0, "t"}});
             // Windows-1252's Cyrillic letters lie 0x350 below Unicode's.
             const std::string cyrillic = UnicodeNameField(
                 "\xcf\xf0\xe8\xe2\xe5\xf2/\xec\xe8\xf0.txt", 0x04,
                 {{3, "\x84\x50"}, {0, "/"}, {1, "\x3c"}, {3, "\x80\x50"}, {3, "\x02"}});
             return t.Write("data.rar", Rar4Signature + Rar4MainHeader(0) +
                                            Rar4Large(latin, 1, Rar4UnicodeName, "a") +
                                            Rar4Large(cyrillic, 2, Rar4UnicodeName, "bb") +
                                            Rar4Large("\xc3\x9cn\xc3\xaf"
                                                      "code.txt",
                                                      1, Rar4UnicodeName, "c") +
                                            Rar4Large("dir\\file.txt", 1, 0, "d", 2 /* Windows */) +
                                            Rar4EndBlock(0));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir temp;
        const std::string archive = row.make(temp);
        const std::string listed = ListedByUnrar(archive);
        // An empty listing means unrar found no entry at all. Comparing it with a walk that also
        // finds nothing would pass, so the row stops here instead.
        ASSERT_NE(listed, "");
        EXPECT_EQ(Walked(archive), listed);
    }
}

// Checks the walk's own output rather than unrar's. A Unicode name field comes out as UTF-8, and a
// Windows host's backslash becomes a slash.
TEST(ArchiveEntries, Rar4NamesAsTheLibraryWritesThem) {
    const TempDir temp;
    const std::string name =
        UnicodeNameField("\xcf\xf0\xe8\xe2\xe5\xf2.txt", 0x04, {{3, "\x84\x50"}, {3, "\x02"}});
    const std::string archive = temp.Write(
        "data.rar", Rar4Signature + Rar4MainHeader(0) + Rar4Large(name, 1, Rar4UnicodeName, "a") +
                        Rar4Large("dir\\file.txt", 1, 0, "d", 2 /* Windows */) + Rar4EndBlock(0));
    EXPECT_EQ(Walked(archive), "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt file 1\n"
                               "dir/file.txt file 1\n");
}

TEST(ArchiveEntries, SplitEntryCountsOnce) {
    const TempDir temp;
    // With -v100k, the roughly 300 KB random big.bin is split across volumes and appears in
    // several of them, yet it must count as exactly one entry.
    const auto entries = ReadArchiveEntries(MadeByRar(temp, "-v100k"), goOn);
    ASSERT_TRUE(entries);
    int big = 0;
    for (const ArchiveEntry &entry : *entries)
        big += entry.Path == "game/data/big.bin";
    EXPECT_EQ(big, 1);
}

TEST(ArchiveEntries, UnknownWhenTheSizesCannotBeRead) {
    const std::vector<Row> rows = {
        {"RAR 5 with encrypted headers",
         [](const TempDir &t) { return MadeByRar(t, "-hpsecret"); }},
        {"RAR 4 with encrypted headers",
         [](const TempDir &t) {
             // Sets this flag in the main header, so the walk cannot read the headers that follow.
             constexpr std::uint32_t EncryptedHeaders = 0x0080;
             return t.Write("data.rar", Rar4Signature + Rar4MainHeader(EncryptedHeaders) +
                                            Rar4Entry(Rar4FileType, Rar4LongBlock, "a", "a") +
                                            Rar4EndBlock(0));
         }},
        {"a later volume missing",
         [](const TempDir &t) {
             const std::string first = MadeByRar(t, "-v100k");
             // Removes the last of the three volumes; the walk cannot finish from the first one
             // alone.
             std::filesystem::remove(t / "out/data.part3.rar");
             return first;
         }},
        {"a later volume cut short",
         [](const TempDir &t) {
             const std::string first = MadeByRar(t, "-v100k");
             std::string last = ReadFile(t / "out/data.part3.rar");
             // Drops the final byte of the last volume.
             WriteFile(t / "out/data.part3.rar", last.substr(0, last.size() - 1));
             return first;
         }},
        {"a later volume that is a folder",
         [](const TempDir &t) {
             const std::string first = MadeByRar(t, "-v100k");
             std::filesystem::remove(t / "out/data.part2.rar");
             // Replaces the second volume with a folder of the same name.
             std::filesystem::create_directory(t / "out/data.part2.rar");
             return first;
         }},
        {"no archive at all", [](const TempDir &t) { return t.Write("data.rar", "text\n"); }},
        {"nothing there", [](const TempDir &t) { return t / "data.rar"; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir temp;
        EXPECT_EQ(Walked(row.make(temp)), "unknown");
    }
}

// A stop flag that is already set makes the walk give no value. The same archive walked with goOn
// does give one, so the first result comes from the flag alone.
TEST(ArchiveEntries, StopEndsTheWalkUnknown) {
    const TempDir temp;
    const std::string archive = MadeByRar(temp, "-v100k");
    const std::atomic<bool> stop = true;
    EXPECT_FALSE(ReadArchiveEntries(archive, stop));
    EXPECT_TRUE(ReadArchiveEntries(archive, goOn));
}

} // namespace
} // namespace extract::test
