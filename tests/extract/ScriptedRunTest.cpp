// The run against a scripted library table: results that real archives do not
// easily give, the order and arguments of the library calls, and entry names
// and sizes at the edges of the header record.
#include "RarFixtures.h"
#include "RecordingView.h"
#include "config/InstallerState.h"
#include "extract/ArchiveLibrary.h"
#include "extract/ExtractionRun.h"
#include "extract/ProgressCallbacks.h"
#include "extract/RunState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace extract::test {
namespace {

// One entry the scripted library hands out. Its size is split into 32-bit halves, so {0, 1} means
// 4 GiB.
struct ScriptedEntry {
    std::string name; // copied into FileName; 1024 bytes leave no room for a NUL
    unsigned unpSize = 0;
    unsigned unpSizeHigh = 0;
    int processResult = 0;
    // Each size is passed to the data callback in order, and a zero answer ends the entry's
    // remaining blocks.
    std::vector<int> blocks = {}; // fed to the data callback during extraction
};

// The library's side of one run. The table's functions carry no context, so
// the script is process-wide, like the run state it talks to.
struct Script {
    // Any nonzero value makes open store it in the record's Result and return a null handle.
    unsigned openResult = 0;
    std::vector<ScriptedEntry> entries;
    int endResult = EndArchive; // header-read result after the last entry

    // Each library call is logged by name, or as "bad handle" when the handle is not the address
    // of handleTarget.
    std::vector<std::string> calls;
    std::string openedName;
    unsigned openedMode = 0;
    std::vector<std::string> destinations;
    std::vector<int> operations;
    // Stays true only while every process call has received a null destName.
    bool destNameAlwaysNull = true;
    ChangeVolumeProc volumeProc = nullptr;
    ProcessDataProc dataProc = nullptr;
    // Process works on entry next - 1, so it relies on a header read having returned that entry
    // first.
    std::size_t next = 0; // entry the next header read returns
};
// Process-wide state; SetUp resets it by assigning a fresh Script, so nothing carries over between
// tests.
Script script;
// Only its address matters: it is the one handle that open returns and that the other calls check
// for.
int handleTarget;

const ArchiveLibrary ScriptedLibrary{
    [](OpenRecord &record) -> ArchiveHandle {
        script.calls.push_back("open");
        script.openedName = record.ArchiveName;
        script.openedMode = record.Mode;
        record.Result = script.openResult;
        return script.openResult == 0 ? &handleTarget : nullptr;
    },
    [](ArchiveHandle handle, ChangeVolumeProc proc) {
        script.calls.push_back(handle == &handleTarget ? "set volume proc" : "bad handle");
        script.volumeProc = proc;
    },
    [](ArchiveHandle handle, ProcessDataProc proc) {
        script.calls.push_back(handle == &handleTarget ? "set data proc" : "bad handle");
        script.dataProc = proc;
    },
    [](ArchiveHandle handle, HeaderRecord &record) {
        script.calls.push_back(handle == &handleTarget ? "read header" : "bad handle");
        // Once the entries are used up, every further header read returns endResult and leaves the
        // record untouched.
        if (script.next >= script.entries.size())
            return script.endResult;
        const ScriptedEntry &entry = script.entries[script.next++];
        // Clearing the buffer first leaves a NUL after any shorter name; a longer name is cut at
        // the buffer's size.
        std::memset(record.FileName, 0, sizeof record.FileName);
        std::memcpy(record.FileName, entry.name.data(),
                    std::min(entry.name.size(), sizeof record.FileName));
        record.UnpSize = entry.unpSize;
        record.UnpSizeHigh = entry.unpSizeHigh;
        return 0;
    },
    [](ArchiveHandle handle, int operation, char *destPath, char *destName) {
        script.calls.push_back(handle == &handleTarget ? "process" : "bad handle");
        script.operations.push_back(operation);
        // Building a std::string from destPath needs it to be non-null, so the run must pass a
        // destination folder.
        script.destinations.push_back(destPath);
        script.destNameAlwaysNull = script.destNameAlwaysNull && destName == nullptr;
        const ScriptedEntry &entry = script.entries[script.next - 1];
        // The blocks are fed in order, and the first zero answer from the run's data callback ends
        // the entry early.
        for (int size : entry.blocks)
            if (script.dataProc(nullptr, size) == 0)
                return static_cast<int>(Unknown); // what the library answers to a stop
        return entry.processResult;
    },
    [](ArchiveHandle handle) {
        script.calls.push_back(handle == &handleTarget ? "close" : "bad handle");
        return 0;
    },
};

class ScriptedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        script = Script{};
        config::InstallerState.ArchivePath = "/media/rel/data.rar";
        config::InstallerState.DestinationFolder = "/home/user/Games";
    }
    // Uses the two-argument RunExtraction, with no read-ahead options supplied by the test.
    void Run() { RunExtraction(view, ScriptedLibrary); }
    RecordingView view;
};

TEST_F(ScriptedRun, MakesTheLibraryCallsInOrderWithTheRunsArguments) {
    // The first entry is 1000 bytes in blocks of 250, 250 and 500, so the bar goes 250/1000 = 25,
    // 500/1000 = 50, then 100. "docs" has size 0 and no blocks.
    script.entries = {{"docs/readme.txt", 1000, 0, 0, {250, 250, 500}}, {"docs", 0, 0, 0}};
    Run();
    EXPECT_EQ(script.calls, (std::vector<std::string>{"open", "set volume proc", "set data proc",
                                                      "read header", "process", "read header",
                                                      "process", "read header", "close"}));
    EXPECT_EQ(script.openedName, "/media/rel/data.rar");
    EXPECT_EQ(script.openedMode, 1u);
    EXPECT_EQ(script.volumeProc, &OnChangeVolume);
    EXPECT_EQ(script.dataProc, &OnProcessData);
    EXPECT_EQ(script.operations, (std::vector<int>{2, 2}));
    EXPECT_EQ(script.destinations, std::vector<std::string>(2, "/home/user/Games"));
    EXPECT_TRUE(script.destNameAlwaysNull);
    // Only the part after the last slash is shown, so "docs/readme.txt" appears as "readme.txt".
    EXPECT_EQ(view.Log,
              (std::vector<std::string>{"title: Installing - (data.rar)", "entry: readme.txt",
                                        "entry: docs", "title: Done!"}));
    // The entry's blocks, then a reset after each following header read.
    EXPECT_EQ(view.BarPositions, (std::vector<int>{25, 50, 100, 0, 0}));
    // The run leaves its shared progress state at zero when it ends.
    EXPECT_EQ(RunState.PercentDone, 0.0);
}

TEST_F(ScriptedRun, OpenFailureShowsItsMessageAndLeavesTheArchiveAlone) {
    // Codes 22 and 24 share one text, and 0xFFFFFFFF is shown as -1, which means unknown codes are
    // printed as signed numbers.
    const std::vector<std::pair<unsigned, std::string>> rows = {
        {11, "Not enough memory"},
        {12, "Archive /media/rel/data.rar has header broken"},
        {13, "/media/rel/data.rar is not RAR archive"},
        {15, "Cannot open /media/rel/data.rar"},
        {18, "Cannot read /media/rel/data.rar"},
        {22, "Archive /media/rel/data.rar needs a password"},
        {24, "Archive /media/rel/data.rar needs a password"},
        {14, "Unknown archive format"},
        {10, "Unexpected end of archive"},
        {16, "File create error"},
        {20, "Buffer too small"},
        {21, "Unknown error"},
        {23, "File reference error"},
        {1, "Unknown error code 1"},
        {25, "Unknown error code 25"},
        {0xFFFFFFFFu, "Unknown error code -1"},
    };
    // SetUp is called by hand for each row because the fixture runs it once per test; otherwise
    // the script would keep the previous row's calls.
    for (const auto &[code, message] : rows) {
        SCOPED_TRACE("open result " + std::to_string(code));
        SetUp();
        script.openResult = code;
        RecordingView failed;
        RunExtraction(failed, ScriptedLibrary);
        EXPECT_EQ(failed.Log, std::vector<std::string>{"error: " + message});
        // After a failed open no procs are set and close is never called.
        EXPECT_EQ(script.calls, std::vector<std::string>{"open"});
    }
}

TEST_F(ScriptedRun, EntryWithDataFailingShowsItsMessageAndEndsTheLoop) {
    const std::vector<std::pair<int, std::string>> rows = {
        {12, "CRC error"},
        {13, "Bad volume"},
        {14, "Unknown archive format"},
        {15, "Volume open error"},
        {16, "File create error"},
        {17, "File close error"},
        {18, "Read error"},
        {19, "Write error"},
        {10, "Unexpected end of archive"},
        {11, "Not enough memory"},
        {20, "Buffer too small"},
        {21, "Unknown error"},
        {22, "Archive needs a password"},
        {23, "File reference error"},
        {24, "Archive needs a password"},
        {1, "Unknown error code 1"},
        {-1, "Unknown error code -1"},
        {99, "Unknown error code 99"},
    };
    for (const auto &[code, message] : rows) {
        SCOPED_TRACE("process result " + std::to_string(code));
        SetUp();
        // a.bin fails after one 60-byte block of its 100 bytes; b.bin must never be processed.
        script.entries = {{"a.bin", 100, 0, code, {60}}, {"b.bin", 100, 0, 0}};
        RecordingView failed;
        RunExtraction(failed, ScriptedLibrary);
        EXPECT_EQ(failed.Log,
                  (std::vector<std::string>{"title: Installing - (data.rar)", "entry: a.bin",
                                            "error: " + message, "title: Done!"}));
        EXPECT_EQ(script.calls.back(), "close");
        // Exactly one process call shows that a failing entry with data ends the loop at once.
        EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "process"), 1);
        EXPECT_EQ(failed.BarPositions, std::vector<int>{60}); // the bar stays where it got to
    }
}

TEST_F(ScriptedRun, OnlyEntriesWithoutDataMayFailAndGoOn) {
    struct Row {
        const char *what;
        unsigned low, high;
        bool goesOn;
    };
    // The run goes on only when both size halves are zero. The 4 GiB row has a zero low half, and
    // the 2 GiB row sets the top bit of the low half; both must still count as data.
    const std::vector<Row> rows = {
        {"empty entry", 0, 0, true},
        {"4 GiB entry", 0, 1, false},
        {"2 GiB entry", 0x80000000u, 0, false},
        {"1-byte entry", 1, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        // The failing entry is followed by "next" so that going on or stopping shows up in the
        // log.
        script.entries = {{"failing", row.low, row.high, CreateFailed}, {"next", 10, 0, 0}};
        RecordingView failed;
        RunExtraction(failed, ScriptedLibrary);
        const std::vector<std::string> expected =
            row.goesOn
                ? std::vector<std::string>{"title: Installing - (data.rar)", "entry: failing",
                                           "error: File create error", "entry: next",
                                           "title: Done!"}
                : std::vector<std::string>{"title: Installing - (data.rar)", "entry: failing",
                                           "error: File create error", "title: Done!"};
        EXPECT_EQ(failed.Log, expected);
    }
}

TEST_F(ScriptedRun, FailingEntriesWithoutDataAreSaidOnceAndPassedOver) {
    script.entries = {{"dir", 0, 0, CreateFailed},
                      {"empty.txt", 0, 0, CreateFailed},
                      {"ok.txt", 3, 0, 0},
                      {"other", 0, 0, MissingPassword},
                      {"last.txt", 3, 0, 0}};
    Run();
    // Three entries without data fail, yet only the first failure's text appears, and the password
    // failure on "other" adds none.
    EXPECT_EQ(view.Errors, std::vector<std::string>{"File create error"});
    EXPECT_EQ(view.EntryNames.size(), 5u);
    // All five entries are processed, so the failures without data never stop the loop.
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "process"), 5);
    EXPECT_EQ(view.Log.back(), "title: Done!");
}

TEST_F(ScriptedRun, NothingIsSaidOnceTheUserHasAborted) {
    // An empty entry after the abort fails for its own reasons; the user has
    // asked to stop and hears nothing of it, nor of the entry the stop ends.
    script.entries = {
        {"empty", 0, 0, CreateFailed}, {"big.bin", 400, 0, 0, {100, 100}}, {"after.bin", 10, 0, 0}};
    // The flag is raised before the run starts, so every read of it answers true.
    view.CancelRequested = true;
    Run();
    EXPECT_TRUE(view.Errors.empty());
    // "empty" has no blocks, so the raised flag first takes effect at big.bin's first block;
    // after.bin is never shown.
    EXPECT_EQ(view.EntryNames, (std::vector<std::string>{"empty", "big.bin"}));
    EXPECT_EQ(view.Log.back(), "title: Done!");
}

TEST_F(ScriptedRun, HeaderReadFailureEndsTheLoop) {
    const std::vector<std::pair<int, std::vector<std::string>>> rows = {
        {BadData, {"File header broken"}},
        {BadArchive, {"Bad volume"}},
        {OpenFailed, {"Volume open error"}},
        {Unknown, {"Unknown error"}},
        {MissingPassword, {"Archive needs a password"}},
        {BadPassword, {"Archive needs a password"}},
        {99, {"Unknown error code 99"}},
        {EndArchive, {}},
    };
    for (const auto &[code, errors] : rows) {
        // Each result is tried both at the first header read and after two entries have gone
        // through.
        for (std::size_t entriesBefore : {0u, 2u}) {
            SCOPED_TRACE("header result " + std::to_string(code) + " after " +
                         std::to_string(entriesBefore) + " entries");
            SetUp();
            // The entries are 5 bytes with no blocks and succeed, so only endResult can produce an
            // error.
            script.entries.assign(entriesBefore, ScriptedEntry{"x", 5, 0, 0});
            script.endResult = code;
            RecordingView failed;
            RunExtraction(failed, ScriptedLibrary);
            EXPECT_EQ(failed.Errors, errors);
            EXPECT_EQ(failed.EntryNames.size(), entriesBefore);
            EXPECT_EQ(failed.Log.back(), "title: Done!");
            // Close still follows a failed header read.
            EXPECT_EQ(script.calls.back(), "close");
        }
    }
}

TEST_F(ScriptedRun, ShowsTheFileNameOfTheStoredPath) {
    const std::string longFolder(900, 'd');
    // 900 'd's, a slash and this tail together fill NameCapacity exactly, so the name in the
    // fourth row has no NUL and its final 'Z' sits in the buffer's last byte.
    const std::string tail(HeaderRecord::NameCapacity - 901, 't'); // reaches the buffer's end
    // The rows test a plain path, a bare name, an embedded NUL (the name ends there), a name that
    // ends at the buffer's end, and a slash-free name filling the buffer, which is shown cut to
    // 255 bytes.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"docs/readme.txt", "readme.txt"},
        {"readme.txt", "readme.txt"},
        {std::string("a/b.txt\0c/hidden", 16), "b.txt"},
        {longFolder + "/" + tail.substr(0, tail.size() - 1) + "Z",
         tail.substr(0, tail.size() - 1) + "Z"},
        {std::string(HeaderRecord::NameCapacity, 'n'), std::string(255, 'n')},
    };
    for (const auto &[stored, shown] : rows)
        script.entries.push_back({stored, 1, 0, 0});
    Run();
    std::vector<std::string> expected;
    for (const auto &row : rows)
        expected.push_back(row.second);
    EXPECT_EQ(view.EntryNames, expected);
}

TEST_F(ScriptedRun, AbortStopsTheEntryAtTheNextBlockWithoutMessage) {
    script.entries = {{"big.bin", 400, 0, 0, {100, 100, 100, 100}}, {"after.bin", 10, 0, 0}};
    view.CancelOnFlagRead = 2; // one read per block
    Run();
    EXPECT_EQ(view.Log, (std::vector<std::string>{"title: Installing - (data.rar)",
                                                  "entry: big.bin", "title: Done!"}));
    // The second block moves the bar to 50 before its flag read raises the abort, so the bar is
    // set ahead of the check.
    EXPECT_EQ(view.BarPositions, (std::vector<int>{25, 50}));
}

// Where the medium failed to read the archive at the library's place, a
// failed check of an entry (with data or without) and an end said as a broken
// header are said as a read error; a normal end is not weighed. The
// library's results are scripted; the reader's reads fail as the medium's
// would.
ssize_t MediumFailingRead(int, void *, std::size_t, off_t) {
    // Every read fails with EIO, the error a failing medium gives.
    errno = EIO;
    return -1;
}

TEST_F(ScriptedRun, SaysTheFailuresOfAFailingMediumAsReadErrors) {
    TempDir temp;
    // The scripted library never reads this file, but the reader needs a real file to open, so
    // random bytes of the right size are enough.
    config::InstallerState.ArchivePath = temp.Write("data.rar", RandomBytes(64 * 1024, 11));
    struct Row {
        const char *what;
        std::vector<ScriptedEntry> entries;
        int endResult;
        std::vector<std::string> soundMedium;
        std::vector<std::string> failingMedium;
    };
    // Broken checks and a header-broken end turn into "Read error" only on the failing medium; a
    // volume open error reads the same on both media, and a normal end gives no error on either.
    const std::vector<Row> rows = {
        {"entry with data",
         {{"a.bin", 1000, 0, BadData}},
         EndArchive,
         {"CRC error"},
         {"Read error"}},
        {"entries without data",
         {{"a", 0, 0, BadData}, {"b", 0, 0, BadData}, {"c.bin", 10, 0, 0}},
         EndArchive,
         {"CRC error"},
         {"Read error"}},
        {"broken header", {{"a.bin", 10, 0, 0}}, BadData, {"File header broken"}, {"Read error"}},
        {"normal end", {{"a.bin", 10, 0, 0}}, EndArchive, {}, {}},
        {"volume open error",
         {{"a.bin", 1000, 0, OpenFailed}},
         EndArchive,
         {"Volume open error"},
         {"Volume open error"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool failing : {false, true}) {
            // The script is reset directly instead of through SetUp, because SetUp would replace
            // the archive path set above.
            script = Script{};
            script.entries = row.entries;
            script.endResult = row.endResult;
            // The sound medium uses the default options; the failing one swaps only the read call.
            ReadAheadOptions options = DefaultReadAheadOptions();
            if (failing)
                options.Read = &MediumFailingRead;
            RecordingView view;
            RunExtraction(view, ScriptedLibrary, options);
            EXPECT_EQ(view.Errors, failing ? row.failingMedium : row.soundMedium)
                << (failing ? "failing medium" : "sound medium");
            // Every row ends with the "Done!" title, whether the medium fails or not.
            EXPECT_EQ(view.Titles.back(), "Done!");
        }
    }
}

} // namespace
} // namespace extract::test
