#include "ExtractionRun.h"

#include "config/InstallerState.h"
#include "config/PathHelpers.h"
#include "extract/ArchiveEnd.h"
#include "extract/ErrorMessages.h"
#include "extract/MainHeader.h"
#include "extract/MediumCheck.h"
#include "extract/ProgressCallbacks.h"
#include "extract/ReadAhead.h"
#include "extract/RunState.h"
#include "extract/VolumeNames.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace extract {

namespace {

// Sizes of 4 GiB and more spill into the high half; taking both halves keeps
// the bar a true share and keeps a 4 GiB entry from passing for an empty one.
std::int64_t EntrySizeOf(const HeaderRecord &header) {
    return static_cast<std::int64_t>((std::uint64_t{header.UnpSizeHigh} << 32) | header.UnpSize);
}

// The stored path runs up to the first NUL, or fills the whole buffer.
std::string EntryPathOf(const HeaderRecord &header) {
    return std::string(header.FileName, strnlen(header.FileName, sizeof header.FileName));
}

// An entry has failed. One with data ends the loop (true) after its message;
// one without (a folder, an empty file) is said once per run and passed over.
// The user's own abort, which the data callback turns into a failure, is not
// reported. A failed check over bytes the medium failed to read is said as
// the read failure it is.
bool EntryFailureEndsLoop(int result, const MediumCheck &medium, bool &dataLessFailureSaid) {
    const bool endsLoop = RunState.EntrySize != 0;
    if (!RunState.View->IsCancelRequested() && (endsLoop || !dataLessFailureSaid))
        ReportExtractError(medium.CodeToSay(result, RunState.VolumePath));
    dataLessFailureSaid = dataLessFailureSaid || !endsLoop;
    return endsLoop;
}

// Extracts entry by entry until a header read fails or an entry with data
// fails. Returns the last header-read result: 0 when an entry ended the loop.
int ExtractEntries(const ArchiveLibrary &library, ArchiveHandle handle, std::string &destination,
                   const MediumCheck &medium) {
    ProgressView &view = *RunState.View;
    HeaderRecord header;
    bool dataLessFailureSaid = false;
    int headerResult = library.ReadHeader(handle, header);
    RunState.EntrySize = EntrySizeOf(header);
    while (headerResult == 0) {
        view.SetEntryName(config::FileNamePart(EntryPathOf(header)));
        const int result =
            library.ProcessFile(handle, OperationExtract, destination.data(), nullptr);
        if (result != 0 && EntryFailureEndsLoop(result, medium, dataLessFailureSaid))
            break;
        headerResult = library.ReadHeader(handle, header);
        RunState.PercentDone = 0;
        RunState.EntrySize = EntrySizeOf(header);
        view.SetBarPosition(0);
    }
    return headerResult;
}

// How the entries ended: a failing header read is said; a normal end is
// checked against the last volume, which the library cannot tell from one cut
// short at an entry's header. The library also takes a read the medium failed
// for the end of the archive or a broken header: such an end where the medium
// failed to read is said as the read failure it is. An end that looks normal
// is not weighed: the entries may well be whole.
void ReportEndOfEntries(int headerResult, const MediumCheck &medium) {
    const bool cutShort = headerResult == EndArchive && IsCutShort(RunState.VolumePath);
    if ((cutShort || headerResult == BadData) &&
        medium.FailedWhereLibraryStopped(RunState.VolumePath))
        ReportExtractError(ReadFailed);
    else if (cutShort)
        ReportIncompleteArchive();
    else if (headerResult != 0)
        ReportHeaderError(headerResult);
}

// The entries extracted while a reader keeps the archive ahead of the
// library in the page cache, then how they ended said; the reader has ended
// when this returns.
void ExtractReadingAhead(const ArchiveLibrary &library, ArchiveHandle handle,
                         std::string &destination, const ReadAheadOptions &readAhead) {
    const ReadAhead reader(config::InstallerState.ArchivePath, ReadsOfThisThread(), readAhead);
    const MediumCheck medium(reader, readAhead.Read);
    ReportEndOfEntries(ExtractEntries(library, handle, destination, medium), medium);
}

} // namespace

void RunExtraction(ProgressView &view) {
    RunExtraction(view, UnrarLibrary());
}

void RunExtraction(ProgressView &view, const ArchiveLibrary &library) {
    RunExtraction(view, library, DefaultReadAheadOptions());
}

void RunExtraction(ProgressView &view, const ArchiveLibrary &library,
                   const ReadAheadOptions &readAhead) {
    // 1. Fresh run state.
    RunState.View = &view;
    RunState.PercentDone = 0;
    // NUL-terminated copies the library may write through its char * arguments.
    std::string archivePath = config::InstallerState.ArchivePath;
    std::string destination = config::InstallerState.DestinationFolder;

    // 2. Every volume the library will open must be a file it can read: the
    // library opens each one itself and would wait for good on a named pipe.
    // One that is not is said as a missing volume, and the run is over.
    if (const std::optional<std::string> volume = FirstVolumeNotAFile(archivePath)) {
        ReportMissingVolume(*volume);
        view.SetTitle("Done!");
        return;
    }

    // 3. Open the archive; a failed open, or an archive opened without its
    // main header, is said and ends the run at once.
    OpenRecord open;
    open.ArchiveName = archivePath.data();
    open.Mode = OpenForExtract;
    const ArchiveHandle handle = library.Open(open);
    if (open.Result != 0) {
        ReportOpenError(static_cast<int>(open.Result), archivePath);
        return;
    }
    // The library opens an archive without its main header as if whole; the
    // run says so as the library says a broken header at the open.
    if (IsMainHeaderBroken(archivePath)) {
        library.Close(handle);
        ReportOpenError(BadData, archivePath);
        return;
    }
    // 4. Name the archive and register the callbacks.
    RunState.VolumePath = archivePath;
    view.SetTitle(InstallingTitle(archivePath));
    library.SetChangeVolProc(handle, OnChangeVolume);
    library.SetProcessDataProc(handle, OnProcessData);

    // 5. Extract the entries, the archive read ahead meanwhile, then say how
    // they ended if not as they should.
    ExtractReadingAhead(library, handle, destination, readAhead);

    // 6. Close, and tell the window the run is over.
    library.Close(handle);
    view.SetTitle("Done!");
}

} // namespace extract
