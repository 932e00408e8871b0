#pragma once
// The process's resident set beyond what it uses now. Start-up runs through a
// great deal of library code and read-only data once (and the kernel maps the
// pages around each one touched); those pages stay counted against the
// process until something unmaps them, although the file they come from can
// give them back at any time.
#include <cstddef>

namespace platform {

// Unmaps the resident pages of every private, read-only file mapping that
// holds only the file's own bytes (code, constant data, fonts, locale tables).
// Nothing is lost: the pages stay in the file cache and come back, unchanged,
// at the next touch. Mappings that are writable, shared, locked or hold pages
// the process modified (relocated data made read-only afterwards) are left as
// they are. Returns how many bytes were resident in the mappings released.
std::size_t ReleaseCleanFilePages();

} // namespace platform
