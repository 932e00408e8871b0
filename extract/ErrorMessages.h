#pragma once
// The messages for failing library results, shown through the run's view
// (RunState.View, which must be set) with ShowError. Every failing code shows
// a message: a code the tables do not know shows one naming its number.
#include <string>

namespace extract {

// For a failing result of opening the archive at archivePath (its full path,
// which some messages quote).
void ReportOpenError(int code, const std::string &archivePath);

// For a failing result of extracting one entry.
void ReportExtractError(int code);

// For a failing result of reading the next entry's header (EndArchive, the
// normal end, is no failure and shows nothing).
void ReportHeaderError(int code);

// For a volume the run cannot go on with: missing, or no file it can read.
void ReportMissingVolume(const std::string &volumePath);

// For a normal end of the entries where the archive's last volume was found
// cut short.
void ReportIncompleteArchive();

} // namespace extract
