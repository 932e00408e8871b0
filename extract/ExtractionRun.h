#pragma once
// The extraction run: unpacks every entry of the archive at
// config::InstallerState.ArchivePath below config::InstallerState.DestinationFolder,
// one entry at a time, and reports on a ProgressView.
//
// Runs synchronously on the calling thread (the program's worker thread) and
// returns when the archive has been closed, or at once when it does not open (an archive the
// library opens without a whole main header counts as not opened: its header is said to be
// broken, as the library says a broken header at the open). On the view: the
// title names the archive, then each volume as it is opened; the entry-name line names each entry
// (its file name, without folders) before it is written; the bar shows how much of the current
// entry has been written and stands at 0 after a normal end. Failures are shown with ShowError. A
// run that opened the archive ends by setting the title to "Done!", which tells the window the run
// is over; a run whose open failed leaves the title alone.
//
// Before the open, every volume the library will open (the archive, then the
// names it takes for further volumes, while they exist) must be a regular
// file: the first that is not is said like a missing volume, and the run ends
// with "Done!" without opening anything.
//
// Every failure the library reports is said, but for the user's own abort
// (which the data callback turns into a failing entry). An entry with data
// that fails ends the loop; an entry without data that fails (a folder, an
// empty file) is said once per run and passed over. A normal end of the
// entries is said to be an unexpected one when the last volume opened turns
// out cut short. Nothing is deleted or retried.
//
// While the entries are extracted, a ReadAhead keeps the archive ahead of the
// library in the page cache; it learns the library's position from the
// calling thread's read count, and it has ended when the run returns.
#include "extract/ArchiveLibrary.h"
#include "extract/ProgressView.h"
#include "extract/ReadAhead.h"

namespace extract {

// Runs against the real library.
void RunExtraction(ProgressView &view);

// Runs against the given library table (tests script results with it).
void RunExtraction(ProgressView &view, const ArchiveLibrary &library);

// The same with the reader's options given (tests put a failing read in).
void RunExtraction(ProgressView &view, const ArchiveLibrary &library,
                   const ReadAheadOptions &readAhead);

} // namespace extract
