#pragma once
// Entry names of RAR 1.5-4 archives as the library writes them to disk.
#include <string>
#include <string_view>

namespace extract {

// The name stored in a RAR 1.5-4 file header's name field, made on the
// given host system (0 MS-DOS, 1 OS/2, 2 Windows, 3 Unix ...), as UTF-8 with
// '/' between folders. Under the header's Unicode flag the field holds UTF-8
// alone, or the name's 8-bit form, a NUL and its Unicode form, which is
// taken (an 8-bit form alone is taken as it stands). Names made on MS-DOS,
// OS/2 or Windows separate their folders with backslashes.
std::string Rar4EntryName(std::string_view stored, bool unicode, unsigned host);

} // namespace extract
