/*
 * Tests config::LoadConfigurationFrom, which reads install.ini from a folder, passes the two title
 * lines to a TitleLines receiver and fills the global InstallerState with paths joined to that
 * folder. Each test writes install.ini into a fresh temporary folder, or leaves it out. It then
 * loads through a recording receiver and checks what was recorded and what InstallerState holds.
 * SetUp clears InstallerState first, so no test sees values left by an earlier one.
 */
#include "tests/support/UnreadPipe.h"
#include "config/InstallerState.h"
#include "config/LoadConfiguration.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using config::InstallerState;

namespace {

// Records the text given to each title setter. The starting "unset" tells a setter that was never
// called apart from one called with empty text; the missing-file test expects "", so the loader
// calls both setters even without a file.
struct RecordedTitles : config::TitleLines {
    std::string main = "unset", sub = "unset";
    void SetTitleMain(const std::string &text) override { main = text; }
    void SetTitleSub(const std::string &text) override { sub = text; }
};

class LoadConfigurationTest : public ::testing::Test {
  protected:
    // InstallerState is global and survives from test to test; resetting it here means each check
    // sees only what this test's load wrote.
    void SetUp() override { InstallerState = {}; }
    RecordedTitles Load() {
        RecordedTitles titles;
        config::LoadConfigurationFrom(folder, titles);
        return titles;
    }
    testsupport::TempDir dir;
    // The folder text ends in "/", and the loader joins ini values to it as text. For example,
    // SOURCE=data/set.rar gives folder + "data/set.rar".
    std::string folder = dir.Str() + "/";
};

} // namespace

TEST_F(LoadConfigurationTest, MissingFileGivesDefaults) {
    const RecordedTitles titles = Load();
    EXPECT_EQ(titles.main, "");
    EXPECT_EQ(titles.sub, "");
    EXPECT_EQ(InstallerState.ArchivePath, folder);
    EXPECT_EQ(InstallerState.NfoPath, folder);
    EXPECT_EQ(InstallerState.DizPath, folder);
    EXPECT_EQ(InstallerState.DefaultFolderName, "untitled");
}

TEST_F(LoadConfigurationTest, EveryKeyReachesItsPlace) {
    dir.Write("install.ini", "; release\n[FLAGS]\nTITLEMAIN=Main & co\nTITLESUB=Sub line\n"
                             "SOURCE=data/set.rar\nDIZFILE=file_id.diz\nNFOFILE=info/rel.nfo\n"
                             "DEFAULTDIR=Game Folder\nEXTRA=ignored\n");
    const RecordedTitles titles = Load();
    EXPECT_EQ(titles.main, "Main & co");
    EXPECT_EQ(titles.sub, "Sub line");
    EXPECT_EQ(InstallerState.ArchivePath, folder + "data/set.rar");
    EXPECT_EQ(InstallerState.DizPath, folder + "file_id.diz");
    EXPECT_EQ(InstallerState.NfoPath, folder + "info/rel.nfo");
    EXPECT_EQ(InstallerState.DefaultFolderName, "Game Folder");
    // The folder selection values are not touched by loading.
    EXPECT_EQ(InstallerState.ChosenFolder, "");
    EXPECT_EQ(InstallerState.DestinationFolder, "");
}

// An empty DEFAULTDIR= value is kept as "" and does not fall back to "untitled". A 1500-character
// title comes back as its first 1023 characters.
TEST_F(LoadConfigurationTest, EmptyValuesAreNotDefaultsAndLongValuesAreCut) {
    const std::string longTitle(1500, 't');
    dir.Write("install.ini", "[FLAGS]\nDEFAULTDIR=\nTITLEMAIN=" + longTitle + "\n");
    const RecordedTitles titles = Load();
    EXPECT_EQ(InstallerState.DefaultFolderName, "");
    EXPECT_EQ(titles.main, longTitle.substr(0, 1023));
}

TEST_F(LoadConfigurationTest, FullPathInSourceIsJoinedAsText) {
    dir.Write("install.ini", "[FLAGS]\nSOURCE=/srv/data.rar\n");
    Load();
    // Joined to the program folder as text: names no existing file.
    EXPECT_EQ(InstallerState.ArchivePath, folder + "/srv/data.rar");
}

// TimesOpened() of 0 shows that the loader turns a named pipe away without opening it. The result
// is the same defaults as a missing file, not the pipe's title.
TEST_F(LoadConfigurationTest, InstallIniThatIsANamedPipeCountsAsMissing) {
    testsupport::UnreadPipe pipe(folder + "install.ini", "[FLAGS]\nTITLEMAIN=from the pipe\n");
    ASSERT_TRUE(pipe.Created());
    const RecordedTitles titles = Load();
    EXPECT_EQ(titles.main, "");
    EXPECT_EQ(InstallerState.DefaultFolderName, "untitled");
    EXPECT_EQ(pipe.TimesOpened(), 0);
}

// A leading UTF-8 byte order mark is skipped, and a lone \r ends a line as \n does. The title's
// UTF-8 bytes pass through unchanged.
TEST_F(LoadConfigurationTest, ByteOrderMarkAndLoneCarriageReturnsAreRead) {
    dir.Write("install.ini", "\xEF\xBB\xBF[FLAGS]\rTITLEMAIN=M\xC3\xBCller\rSOURCE=set.rar\r");
    const RecordedTitles titles = Load();
    EXPECT_EQ(titles.main, "M\xC3\xBCller");
    EXPECT_EQ(InstallerState.ArchivePath, folder + "set.rar");
}
