#pragma once
// Helpers that build real archives with the rar program in a temporary
// folder, and damage or rename their RAR5 blocks afterwards.
#include "tests/support/TempDir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace extract::test {

using testsupport::ReadFile;
using testsupport::RunRar;
using testsupport::TempDir;
using testsupport::WriteFile;

std::string RandomBytes(std::size_t count, unsigned seed);

// Every file, folder and symbolic link below root, by path relative to root:
// a file maps to its bytes, a folder to "<dir>", a link to "-> target".
std::map<std::string, std::string> ReadTree(const std::string &root);

// One block of a RAR5 archive: the header runs from Start (its CRC32) to
// HeaderEnd, its data area from HeaderEnd to DataEnd.
struct Rar5Block {
    std::size_t Start;
    std::size_t HeaderEnd;
    std::size_t DataEnd;
    std::uint64_t Type; // 1 main, 2 file, 3 service, 5 end of archive
};
constexpr std::uint64_t Rar5FileBlock = 2;

std::vector<Rar5Block> Rar5Blocks(const std::string &archive);

// A RAR5 block header holding the given bytes (type, flags, ...): their
// CRC32 and size in front of them.
std::string Rar5Header(const std::string &header);

// Replaces text in every block header holding it by text of the same length,
// and fixes those headers' CRC32, so the library takes the new text as stored.
// Returns the number of headers changed.
int ReplaceInHeaders(std::string &archive, const std::string &from, const std::string &to);

// A RAR 4 archive (the format of RAR 2.9 to 4, which rar no longer writes)
// holding the files stored, in order, by name; with or without the
// end-of-archive block.
std::string Rar4Archive(const std::vector<std::pair<std::string, std::string>> &files,
                        bool endBlock);

// Parts of RAR 4 archives, for archives rar cannot make.
constexpr int Rar4FileType = 0x74, Rar4ServiceType = 0x7a;
constexpr std::uint32_t Rar4LongBlock = 0x8000, Rar4LargeSizes = 0x0100, Rar4SplitAfter = 0x0002;
constexpr std::uint32_t Rar4VolumeArchive = 0x0001, Rar4NewNumbering = 0x0010;
constexpr std::uint32_t Rar4MoreVolumes = 0x0001;
extern const std::string Rar4Signature;
// A block of the given type and flags whose header holds fields after the
// size; the CRC16 and header size are filled in.
std::string Rar4Block(int type, std::uint32_t flags, const std::string &fields);
std::string Rar4MainHeader(std::uint32_t flags);
// A file (or service) header for data stored under name, followed by data.
std::string Rar4Entry(int type, std::uint32_t flags, const std::string &name,
                      const std::string &data);
std::string Rar4EndBlock(std::uint32_t flags);
// A file header alone whose 64-bit packed size (2^64 - 36) and header size
// (36) add up to 0 in 64 bits.
std::string Rar4WrappingHeader();

// Where the header of a RAR 4 archive's entry starts, found by its name.
std::size_t Rar4HeaderOf(const std::string &archive, const std::string &name);

} // namespace extract::test
