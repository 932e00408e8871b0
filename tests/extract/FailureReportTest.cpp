// Failures of real archives and destinations, through the real library: what
// the user is told, what stays on disk, and that the run still ends.
#include "ChildRun.h"
#include "RarFixtures.h"
#include "RecordingView.h"
#include "config/InstallerState.h"
#include "extract/ExtractionRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace extract::test {
namespace {

using Log = std::vector<std::string>;

class Failures : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(temp / "src/a.txt", "first entry\n");
        WriteFile(temp / "src/b.bin", RandomBytes(300000, 21));
        WriteFile(temp / "src/c.txt", "third entry\n");
        fs::create_directories(temp / "dest");
        config::InstallerState.DestinationFolder = temp / "dest";
    }

    // Adds files of src to the archive (rar appends to an existing one) and
    // points the run at it.
    void Add(const std::string &archive, const std::string &options, const std::string &files) {
        ASSERT_TRUE(
            RunRar(temp / "src", "a -m0 -qo- " + options + " '" + temp / archive + "' " + files));
        config::InstallerState.ArchivePath = temp / archive;
    }
    Log Run() {
        RecordingView view;
        RunExtraction(view);
        return view.Log;
    }
    std::string Dest(const std::string &name) { return temp / ("dest/" + name); }
    std::string Src(const std::string &name) { return ReadFile(temp / ("src/" + name)); }
    void Cut(const std::string &archive, std::size_t size) {
        std::string bytes = ReadFile(temp / archive);
        ASSERT_LT(size, bytes.size());
        bytes.resize(size);
        WriteFile(temp / archive, bytes);
    }

    TempDir temp;
};

const std::string Opened = "title: Installing - (data.rar)";
const std::string Done = "title: Done!";

TEST_F(Failures, EncryptedEntriesSayTheArchiveNeedsAPassword) {
    Add("data.rar", "-ppass", "a.txt b.bin");
    EXPECT_EQ(Run(), (Log{Opened, "entry: a.txt", "error: Archive needs a password", Done}));
    EXPECT_TRUE(fs::is_empty(temp / "dest"));
}

TEST_F(Failures, EncryptedHeadersSayTheArchiveNeedsAPassword) {
    Add("data.rar", "-hppass", "a.txt b.bin");
    EXPECT_EQ(Run(), (Log{Opened, "error: Archive needs a password", Done}));
    EXPECT_TRUE(fs::is_empty(temp / "dest"));
}

TEST_F(Failures, AnEncryptedEntryAmongPlainOnesStopsTheRunAfterTheEarlierOnes) {
    Add("data.rar", "", "a.txt");
    Add("data.rar", "-ppass", "b.bin");
    Add("data.rar", "", "c.txt");
    EXPECT_EQ(Run(), (Log{Opened, "entry: a.txt", "entry: b.bin", "error: Archive needs a password",
                          Done}));
    EXPECT_EQ(ReadFile(Dest("a.txt")), Src("a.txt"));
    EXPECT_FALSE(fs::exists(Dest("b.bin")));
    EXPECT_FALSE(fs::exists(Dest("c.txt")));
}

// Where an archive is cut, and whether the run calls its end unexpected. RAR 5
// always ends in an end-of-archive block; RAR 4 may be made without one, so
// there only a block cut in two is known to be a cut.
struct CutRow {
    const char *what;
    int format; // 5, 4, or 0 for RAR 4 without end-of-archive block
    // Offset to cut at, found in the archive's bytes; null keeps it whole.
    std::function<std::size_t(const std::string &bytes)> cutAt;
    const char *error; // the one message the user sees, or null for none
    bool thirdLands;
};

TEST_F(Failures, ACutArchiveIsNeverTakenForAWholeOne) {
    const char *const unexpectedEnd = "Unexpected end of archive";
    // Blocks of the RAR 5 archive: main, a.txt, b.bin, c.txt, end of archive.
    const std::vector<CutRow> rows = {
        {"RAR 5 whole", 5, nullptr, nullptr, true},
        {"RAR 5 cut at the third entry's header", 5,
         [](const std::string &bytes) { return Rar5Blocks(bytes)[3].Start; }, unexpectedEnd, false},
        {"RAR 5 cut inside the third entry's header", 5,
         [](const std::string &bytes) { return Rar5Blocks(bytes)[3].Start + 9; }, unexpectedEnd,
         false},
        {"RAR 5 cut before its end-of-archive block", 5,
         [](const std::string &bytes) { return Rar5Blocks(bytes)[4].Start; }, unexpectedEnd, true},
        {"RAR 5 cut inside its end-of-archive block", 5,
         [](const std::string &bytes) { return bytes.size() - 2; }, unexpectedEnd, true},
        {"RAR 4 whole", 4, nullptr, nullptr, true},
        {"RAR 4 made without end-of-archive block", 0, nullptr, nullptr, true},
        {"RAR 4 cut inside its end-of-archive block", 4,
         [](const std::string &bytes) { return bytes.size() - 3; }, "File header broken", true},
        {"RAR 4 cut inside the third entry's header", 4,
         [](const std::string &bytes) { return Rar4HeaderOf(bytes, "c.txt") + 5; },
         "File header broken", false},
        {"RAR 4 cut inside the second entry's data", 4,
         [](const std::string &bytes) { return Rar4HeaderOf(bytes, "c.txt") - 10; }, "CRC error",
         false},
        // Indistinguishable from an archive made without the block.
        {"RAR 4 cut at the third entry's header", 4,
         [](const std::string &bytes) { return Rar4HeaderOf(bytes, "c.txt"); }, nullptr, false},
    };
    for (const CutRow &row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(temp / "data.rar");
        fs::remove_all(temp / "dest");
        fs::create_directories(temp / "dest");
        if (row.format == 5)
            Add("data.rar", "", "a.txt b.bin c.txt");
        else
            WriteFile(temp / "data.rar", Rar4Archive({{"a.txt", Src("a.txt")},
                                                      {"b.bin", Src("b.bin")},
                                                      {"c.txt", Src("c.txt")}},
                                                     row.format == 4));
        config::InstallerState.ArchivePath = temp / "data.rar";
        if (row.cutAt)
            Cut("data.rar", row.cutAt(ReadFile(temp / "data.rar")));

        const Log log = Run();

        Log expected = {Opened, "entry: a.txt", "entry: b.bin"};
        if (row.thirdLands)
            expected.push_back("entry: c.txt");
        if (row.error)
            expected.push_back(std::string("error: ") + row.error);
        expected.push_back(Done);
        EXPECT_EQ(log, expected);
        EXPECT_TRUE(ReadFile(Dest("a.txt")) == Src("a.txt"));
        EXPECT_TRUE(ReadFile(Dest("b.bin")) == Src("b.bin") || !row.thirdLands);
        EXPECT_EQ(fs::exists(Dest("c.txt")), row.thirdLands);
    }
}

TEST_F(Failures, ALastVolumeCutAtAnEntryHeaderIsAnUnexpectedEnd) {
    Add("set.rar", "-ma5 -v100k", "b.bin a.txt");
    config::InstallerState.ArchivePath = temp / "set.part1.rar";
    // The last volume holds the main block, the rest of b.bin, a.txt and the
    // end of archive: cut it at a.txt.
    const std::vector<Rar5Block> blocks = Rar5Blocks(ReadFile(temp / "set.part3.rar"));
    ASSERT_EQ(blocks.size(), 4u);
    Cut("set.part3.rar", blocks[2].Start);

    const Log log = Run();

    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "error: Unexpected end of archive");
    EXPECT_EQ(log.back(), Done);
    EXPECT_TRUE(ReadFile(Dest("b.bin")) == Src("b.bin"));
    EXPECT_FALSE(fs::exists(Dest("a.txt")));
}

// Crafted archives whose blocks the end-of-archive check once read otherwise
// than the library: each run ends (in a child process, so a run that spins
// fails the row), and what the library reads whole installs without a word.
TEST_F(Failures, CraftedBlocksEndTheRunAsTheLibraryReadsThem) {
    const std::string wrapping = Rar4WrappingHeader();
    const std::string main = Rar4Signature + Rar4MainHeader(0);
    struct Row {
        const char *what;
        std::string bytes;
        const char *log;
        bool lands; // a.txt, holding the crafted header
    };
    const std::string opened = Opened + "\n", done = Done + "\n";
    const std::vector<Row> rows = {
        {"a header whose sizes wrap, alone", main + wrapping, "error: File header broken\n", false},
        {"the same stored in a file without the long-block flag",
         main + Rar4Entry(Rar4FileType, 0, "a.txt", wrapping) + Rar4EndBlock(0), "entry: a.txt\n",
         true},
        {"the same stored in a service block",
         main + Rar4Entry(Rar4ServiceType, 0, "CMT", wrapping), "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(temp / "dest");
        fs::create_directories(temp / "dest");
        WriteFile(temp / "data.rar", row.bytes);
        config::InstallerState.ArchivePath = temp / "data.rar";

        EXPECT_EQ(InChild([this] { return LogText(Run()); }), opened + row.log + done);
        if (row.lands)
            EXPECT_EQ(ReadFile(Dest("a.txt")), wrapping);
        else
            EXPECT_TRUE(fs::is_empty(temp / "dest"));
    }
}

// The library opens an archive whose main header is missing or damaged as if
// whole, then finds no entries or fails only after the last; the run says the
// header is broken at the open, writes nothing and ends as a failed open does.
TEST_F(Failures, AnArchiveWithoutAWholeMainHeaderIsSaidBrokenAtTheOpen) {
    Add("data.rar", "", "a.txt b.bin c.txt");
    const std::string rar5 = ReadFile(temp / "data.rar");
    const Rar5Block main = Rar5Blocks(rar5).front();
    std::string rar5Broken = rar5;
    rar5Broken[main.Start] = static_cast<char>(rar5Broken[main.Start] ^ 0x01);
    std::string rar5Missing = rar5;
    rar5Missing.erase(main.Start, main.DataEnd - main.Start);
    const std::string entry = Rar4Entry(Rar4FileType, Rar4LongBlock, "a.txt", Src("a.txt"));
    std::string rar4Broken = Rar4Signature + Rar4MainHeader(0) + entry + Rar4EndBlock(0);
    rar4Broken[Rar4Signature.size()] = static_cast<char>(rar4Broken[Rar4Signature.size()] ^ 0x01);
    const std::vector<std::pair<const char *, std::string>> rows = {
        {"RAR 5, main header damaged", rar5Broken},
        {"RAR 5, main header taken out", rar5Missing},
        {"RAR 4, main header damaged", rar4Broken},
        {"RAR 4, a file block in its place", Rar4Signature + entry + Rar4EndBlock(0)},
        {"RAR 4, a service block in its place",
         Rar4Signature + Rar4Entry(Rar4ServiceType, 0, "CMT", "c") + entry},
    };
    for (const auto &[what, bytes] : rows) {
        SCOPED_TRACE(what);
        fs::remove_all(temp / "dest");
        fs::create_directories(temp / "dest");
        WriteFile(temp / "data.rar", bytes);

        EXPECT_EQ(InChild([this] { return LogText(Run()); }),
                  "error: Archive " + temp / "data.rar" + " has header broken\n");
        EXPECT_TRUE(fs::is_empty(temp / "dest"));
    }
}

TEST_F(Failures, ARar5EndBlockWithoutItsFlagsFieldIsAWholeEnd) {
    Add("data.rar", "", "a.txt b.bin c.txt");
    std::string bytes = ReadFile(temp / "data.rar");
    bytes.resize(Rar5Blocks(bytes).back().Start);
    WriteFile(temp / "data.rar", bytes + Rar5Header(std::string("\x05\x00", 2)));

    EXPECT_EQ(Run(), (Log{Opened, "entry: a.txt", "entry: b.bin", "entry: c.txt", Done}));
    EXPECT_EQ(ReadFile(Dest("c.txt")), Src("c.txt"));
}

// Sets a soft limit on the size of files this process writes, with the
// signal that would end the process ignored, so writes past it fail as on a
// full disk; restores both when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(Failures, ADestinationThatFillsUpSaysWriteErrorAndKeepsNoPartialFile) {
    Add("data.rar", "", "a.txt b.bin c.txt");
    Log log;
    {
        const FileSizeLimit limit(100000);
        log = Run();
    }
    EXPECT_EQ(log, (Log{Opened, "entry: a.txt", "entry: b.bin", "error: Write error", Done}));
    EXPECT_EQ(ReadFile(Dest("a.txt")), Src("a.txt"));
    EXPECT_FALSE(fs::exists(Dest("b.bin")));
    EXPECT_FALSE(fs::exists(Dest("c.txt")));
}

// Runs the extraction in a child process that cannot write to the destination
// even as root: it takes the identity of an unprivileged user first (when the
// tests run as root; otherwise the permission bits alone hold). Returns the
// child's log, one entry a line.
std::string RunWithoutWriteAccess() {
    return InChild([] {
        constexpr uid_t Nobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            throw std::runtime_error("cannot become nobody");
        RecordingView view;
        RunExtraction(view);
        return LogText(view.Log);
    });
}

TEST_F(Failures, AReadOnlyDestinationSaysFileCreateError) {
    Add("data.rar", "", "a.txt b.bin");
    // The unprivileged child must reach the archive and see the destination.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(temp / "data.rar", fs::perms::others_read, fs::perm_options::add);
    fs::permissions(temp / "dest", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(RunWithoutWriteAccess(), "title: Installing - (data.rar)\nentry: a.txt\n"
                                       "error: File create error\ntitle: Done!\n");
    EXPECT_TRUE(fs::is_empty(temp / "dest"));
    fs::permissions(temp / "dest", fs::perms::owner_all);
}

TEST_F(Failures, EntriesWithoutDataThatCannotBeCreatedAreSaidOnce) {
    WriteFile(temp / "src/e1.txt", "");
    WriteFile(temp / "src/e2.txt", "");
    fs::create_directories(temp / "src/folder");
    Add("data.rar", "", "e1.txt e2.txt folder c.txt");
    // Folders in the way of both empty files: neither can be created.
    fs::create_directories(temp / "dest/e1.txt/kept");
    fs::create_directories(temp / "dest/e2.txt/kept");

    const Log log = Run();

    EXPECT_EQ(std::count(log.begin(), log.end(), "error: File create error"), 1);
    EXPECT_EQ(log.back(), Done);
    EXPECT_EQ(ReadFile(Dest("c.txt")), Src("c.txt")); // the run went on
    EXPECT_TRUE(fs::is_directory(Dest("folder")));
    EXPECT_TRUE(fs::is_directory(Dest("e1.txt/kept")));
}

} // namespace
} // namespace extract::test
