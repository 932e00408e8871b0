// The names of further volumes, checked against the names the library asks
// for, and the check that keeps the run from opening a volume that is no
// regular file.
#include "extract/VolumeNames.h"
#include "RarFixtures.h"
#include "RecordingView.h"
#include "config/InstallerState.h"
#include "extract/ExtractionRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace extract::test {
namespace {

const std::string Stopped = ".\rProcess stopped...";

// A RAR 4 volume whose one entry goes on in the next volume.
std::string Rar4FirstVolume(std::uint32_t mainFlags) {
    return Rar4Signature + Rar4MainHeader(mainFlags) +
           Rar4Entry(Rar4FileType, Rar4LongBlock | Rar4SplitAfter, "a.txt", "first half\n") +
           Rar4EndBlock(Rar4MoreVolumes);
}

// The name the library asks for after the volume at path, through the run:
// the missing volume's message names it.
std::string NameTheLibraryAsksFor(const std::string &path) {
    config::InstallerState.ArchivePath = path;
    RecordingView view;
    RunExtraction(view);
    const std::string prefix = "Can't find file ";
    for (const std::string &error : view.Errors)
        if (error.rfind(prefix, 0) == 0 && error.size() > prefix.size() + Stopped.size())
            return error.substr(prefix.size(), error.size() - prefix.size() - Stopped.size());
    return "(no volume asked for)";
}

TEST(VolumeNames, FollowTheLibrarysNumbering) {
    struct Row {
        const char *first;
        bool newNumbering;
        const char *next;
    };
    const std::vector<Row> rows = {
        {"data.part1.rar", true, "data.part2.rar"},
        {"data.part9.rar", true, "data.part10.rar"},
        {"data.part09.rar", true, "data.part10.rar"},
        {"data.part099.rar", true, "data.part100.rar"},
        {"data.part99.rar", true, "data.part100.rar"},
        {"rel2024.part01.rar", true, "rel2024.part02.rar"},
        {"data.part1.exe", true, "data.part2.rar"},
        {"data.part1.SFX", true, "data.part2.rar"},
        {"data.part1", true, "data.part2"},
        {"disk1.rar", true, "disk2.rar"},
        {"data.rar", true, "eata.rar"},
        {"data", true, "eata.rar"},
        {"data.r00", true, "data.r01"},
        {"data.rar", false, "data.r00"},
        {"data.RAR", false, "data.R00"},
        {"data.exe", false, "data.r00"},
        {"data.EXE", false, "data.r00"},
        {"data", false, "data.r00"},
        {"data.", false, "data.r00"},
        {"data.r00", false, "data.r01"},
        {"data.r09", false, "data.r10"},
        {"data.r99", false, "data.s00"},
        {"data.r999", false, "data.s000"},
        {"data.part1.rar", false, "data.part1.r00"},
        {"data.zip", false, "data.z00"},
        {"data.r9", false, "data.r00"},
        {"data.r0a", false, "data.r00"},
        {"data.999", false, "data.a00"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.first) + (row.newNumbering ? ", new numbering" : ", old"));
        TempDir temp;
        // A folder with a dot and digits: only the file name counts.
        const std::string path = temp / (std::string("rel.v2/") + row.first);
        WriteFile(path,
                  Rar4FirstVolume(Rar4VolumeArchive | (row.newNumbering ? Rar4NewNumbering : 0)));
        config::InstallerState.DestinationFolder = temp.Str();
        EXPECT_EQ(NextVolumeName(path, row.newNumbering), temp / "rel.v2/" + row.next);
        EXPECT_EQ(NameTheLibraryAsksFor(path), temp / "rel.v2/" + row.next);
    }
}

TEST(VolumeNames, Rar5VolumesAreAlwaysNumberedTheNewWay) {
    TempDir temp;
    WriteFile(temp / "src/big.bin", RandomBytes(100000, 41));
    ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v40k '" + temp / "set.rar" + "' big.bin"));
    // Renamed, the set keeps counting the digits of its names.
    fs::rename(temp / "set.part1.rar", temp / "disk9.rar");
    config::InstallerState.DestinationFolder = temp / "src";
    EXPECT_EQ(NameTheLibraryAsksFor(temp / "disk9.rar"), temp / "disk10.rar");
}

// A volume set of three made by rar, whose parts a row replaces.
class VolumeSet : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(temp / "src/big.bin", RandomBytes(100000, 42));
        ASSERT_TRUE(RunRar(temp / "src", "a -m0 -v40k '" + temp / "set.rar" + "' big.bin"));
        fs::create_directories(temp / "dest");
        config::InstallerState.DestinationFolder = temp / "dest";
    }
    std::string Part(int n) { return temp / ("set.part" + std::to_string(n) + ".rar"); }
    void MakePipe(const std::string &path) {
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }

    TempDir temp;
};

TEST_F(VolumeSet, TheFirstVolumeThatIsNoRegularFileIsFound) {
    struct Row {
        const char *what;
        std::function<void()> change;
        std::optional<int> found; // the part found, or nothing
    };
    const std::vector<Row> rows = {
        {"all three files", [] {}, std::nullopt},
        {"part 2 a pipe", [&] { MakePipe(Part(2)); }, 2},
        {"part 3 a pipe", [&] { MakePipe(Part(3)); }, 3},
        {"part 1 a pipe", [&] { MakePipe(Part(1)); }, 1},
        {"part 2 a folder",
         [&] {
             fs::remove(Part(2));
             fs::create_directory(Part(2));
         },
         2},
        {"part 2 a link to a file",
         [&] {
             fs::rename(Part(2), temp / "elsewhere.rar");
             fs::create_symlink(temp / "elsewhere.rar", Part(2));
         },
         std::nullopt},
        {"part 2 a link to a pipe",
         [&] {
             fs::remove(Part(2));
             ASSERT_EQ(mkfifo((temp / "pipe").c_str(), 0600), 0);
             fs::create_symlink(temp / "pipe", Part(2));
         },
         2},
        {"part 2 a link to a device",
         [&] {
             fs::remove(Part(2));
             fs::create_symlink("/dev/zero", Part(2));
         },
         2},
        // The library stops at a missing volume, and at one that is no archive.
        {"part 2 missing, part 3 a pipe",
         [&] {
             fs::remove(Part(2));
             MakePipe(Part(3));
         },
         std::nullopt},
        {"part 2 no archive, part 3 a pipe",
         [&] {
             WriteFile(Part(2), "no archive");
             MakePipe(Part(3));
         },
         std::nullopt},
        {"part 4, which no volume announces, a pipe", [&] { MakePipe(Part(4)); }, 4},
    };
    const std::vector<std::string> parts = {ReadFile(Part(1)), ReadFile(Part(2)),
                                            ReadFile(Part(3))};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (const char *name : {"elsewhere.rar", "pipe", "set.part4.rar"})
            fs::remove(temp / std::string(name));
        for (int n = 1; n <= 3; ++n) {
            fs::remove_all(Part(n));
            WriteFile(Part(n), parts[n - 1]);
        }
        row.change();
        const std::optional<std::string> found = FirstVolumeNotAFile(Part(1));
        EXPECT_EQ(found, row.found ? std::optional<std::string>(Part(*row.found)) : std::nullopt);
    }
}

TEST(VolumeNames, EachVolumeNamesTheNextByItsOwnNumbering) {
    TempDir temp;
    // data.rar numbers the new way: next comes eata.rar, which numbers the
    // old way: next comes eata.r00.
    WriteFile(temp / "data.rar", Rar4FirstVolume(Rar4VolumeArchive | Rar4NewNumbering));
    WriteFile(temp / "eata.rar", Rar4FirstVolume(Rar4VolumeArchive));
    ASSERT_EQ(mkfifo((temp / "eata.r00").c_str(), 0600), 0);
    EXPECT_EQ(FirstVolumeNotAFile(temp / "data.rar"), temp / "eata.r00");
}

// Opens the pipe for writing on a thread of its own, and closes it at once:
// should anything open the pipe for reading, both opens return and the reader
// finds it empty, so a run that opens it still ends. Whoever owns the writer
// takes it back with Release, which opens the pipe for reading without waiting.
class PipeWriter {
  public:
    explicit PipeWriter(std::string path)
        : path_(std::move(path)), thread_([this] {
              const int fd = open(path_.c_str(), O_WRONLY);
              if (fd >= 0)
                  close(fd);
          }) {}
    ~PipeWriter() {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        if (fd >= 0)
            close(fd);
    }

  private:
    std::string path_;
    std::thread thread_;
};

TEST_F(VolumeSet, APipeInPlaceOfPartTwoIsAMissingVolumeAndTheRunEnds) {
    MakePipe(Part(2));
    config::InstallerState.ArchivePath = Part(1);
    RecordingView view;
    {
        const PipeWriter writer(Part(2));
        RunExtraction(view);
    }
    EXPECT_EQ(view.Log, (std::vector<std::string>{"error: Can't find file " + Part(2) + Stopped,
                                                  "title: Done!"}));
    EXPECT_TRUE(fs::is_empty(temp / "dest"));
}

TEST_F(VolumeSet, AWholeSetStillInstalls) {
    config::InstallerState.ArchivePath = Part(1);
    RecordingView view;
    RunExtraction(view);
    EXPECT_TRUE(view.Errors.empty());
    EXPECT_EQ(view.Titles.back(), "Done!");
    EXPECT_EQ(ReadFile(temp / "dest/big.bin"), ReadFile(temp / "src/big.bin"));
}

} // namespace
} // namespace extract::test
