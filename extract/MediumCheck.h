#pragma once
// Tells a failing medium from a damaged archive when the library's check of
// an entry fails, or the entries end as a broken header or a cut-short
// archive. The library takes a read the medium failed (a scratched disc, a
// dying stick, a medium gone) for the end of the data, and its checksum then
// fails: the entry comes back as BadData, which says the archive is damaged
// (or the header read ends the archive). The reader ahead of the library
// reads the same bytes first and keeps the read the medium failed; where it
// did not (the range was cached when it passed, or it had ended), the range
// is read again to see whether the medium fails it.
//
// Conservative: only a medium failure at the place where the library
// stopped, in the volume it was reading, counts. A real checksum mismatch on
// a medium that reads fine stays a checksum mismatch.
#include "extract/ReadAhead.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace extract {

// How far either way of the library's position the run looks for a medium
// failure: the library's position may be off by what it read before the
// reader started, and its last read (1 MB at most) reached past it.
constexpr std::int64_t MediumCheckReach = std::int64_t{1} << 20;

class MediumCheck {
  public:
    using ReadCall = ssize_t (*)(int fd, void *buffer, std::size_t count, off_t offset);

    // Asks the reader for what it saw; reads a range again with read.
    MediumCheck(const ReadAhead &reader, ReadCall read) : reader_(reader), read_(read) {}

    // True when the medium failed to read the volume at volumePath where the
    // library had got to in it (MediumCheckReach either way), or the volume
    // cannot be opened again for a medium error.
    bool FailedWhereLibraryStopped(const std::string &volumePath) const;

    // The code to say for an entry's failing result, the library having
    // failed in the volume at volumePath: ReadFailed in place of BadData when
    // the medium failed where the library stopped; the result itself
    // otherwise.
    int CodeToSay(int result, const std::string &volumePath) const;

  private:
    bool ReaderSawFailure(const std::string &volumePath,
                          std::optional<std::int64_t> libraryOffset) const;
    bool MediumFailsRange(const std::string &volumePath,
                          std::optional<std::int64_t> libraryOffset) const;

    const ReadAhead &reader_;
    const ReadCall read_;
};

} // namespace extract
