#include "ErrorMessages.h"

#include "extract/ArchiveLibrary.h"
#include "extract/RunState.h"

#include <algorithm>
#include <iterator>

namespace extract {

namespace {

// An open message is Before + the archive's path + After, or Before alone when
// the message does not name the archive.
struct OpenMessage {
    int Code;
    const char *Before;
    bool NamesArchive;
    const char *After;
};

constexpr OpenMessage OpenMessages[] = {
    {NoMemory, "Not enough memory", false, ""},
    {BadData, "Archive ", true, " has header broken"},
    {BadArchive, "", true, " is not RAR archive"},
    {OpenFailed, "Cannot open ", true, ""},
    {ReadFailed, "Cannot read ", true, ""},
    {MissingPassword, "Archive ", true, " needs a password"},
    {BadPassword, "Archive ", true, " needs a password"},
};

struct ExtractMessage {
    int Code;
    const char *Text;
};

// Used for entries, for header reads (but for BadData) and for the open
// codes the table above does not name.
constexpr ExtractMessage ExtractMessages[] = {
    {BadData, "CRC error"},
    {BadArchive, "Bad volume"},
    {UnknownFormat, "Unknown archive format"},
    {OpenFailed, "Volume open error"},
    {CreateFailed, "File create error"},
    {CloseFailed, "File close error"},
    {ReadFailed, "Read error"},
    {WriteFailed, "Write error"},
    {EndArchive, "Unexpected end of archive"},
    {NoMemory, "Not enough memory"},
    {SmallBuffer, "Buffer too small"},
    {Unknown, "Unknown error"},
    {MissingPassword, "Archive needs a password"},
    {BadReference, "File reference error"},
    {BadPassword, "Archive needs a password"},
};

constexpr const char *HeaderBroken = "File header broken";
// Followed by the code's number.
constexpr const char *UnknownCode = "Unknown error code ";

template <typename Row, std::size_t N> const Row *FindRow(const Row (&table)[N], int code) {
    const Row *row = std::find_if(std::begin(table), std::end(table),
                                  [code](const Row &candidate) { return candidate.Code == code; });
    return row == std::end(table) ? nullptr : row;
}

std::string ExtractMessageFor(int code) {
    if (const ExtractMessage *row = FindRow(ExtractMessages, code))
        return row->Text;
    return UnknownCode + std::to_string(code);
}

} // namespace

void ReportOpenError(int code, const std::string &archivePath) {
    if (const OpenMessage *row = FindRow(OpenMessages, code))
        RunState.View->ShowError(row->Before + (row->NamesArchive ? archivePath : std::string()) +
                                 row->After);
    else
        RunState.View->ShowError(ExtractMessageFor(code));
}

void ReportExtractError(int code) {
    RunState.View->ShowError(ExtractMessageFor(code));
}

void ReportHeaderError(int code) {
    if (code == EndArchive)
        return;
    RunState.View->ShowError(code == BadData ? HeaderBroken : ExtractMessageFor(code));
}

void ReportMissingVolume(const std::string &volumePath) {
    RunState.View->ShowError("Can't find file " + volumePath + ".\rProcess stopped...");
}

void ReportIncompleteArchive() {
    // The same words as the library's own end-of-archive failure.
    RunState.View->ShowError(ExtractMessageFor(EndArchive));
}

} // namespace extract
