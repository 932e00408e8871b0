/*
 * Tests the profile reader by writing small profile texts into a temporary folder and reading keys
 * from their FLAGS section. Each read goes through a fresh or shared ProfileReader, with a default
 * that shows when no value was found. The cases cover line ends, case, blanks, quotes, comments,
 * duplicates and the byte-order mark. Other tests cover values cut to a buffer, files that are not
 * regular (reached directly or through links), and a file read again at each call.
 */
#include "tests/support/UnreadPipe.h"
#include "platform/system/ProfileReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::GetPrivateProfileString;
using platform::ProfileReader;

namespace {

// One table row: the profile's whole text, the key looked up in FLAGS, and the value the read must
// give.
struct ReaderCase {
    const char *name;
    std::string file;
    std::string key;
    std::string expected;
};

// The default "DEF" differs from every expected value, so a row can tell an absent key from an
// empty value such as the one in "empty value".
std::string Read(const std::string &path, const std::string &key, const std::string &def = "DEF") {
    return ProfileReader(path).ReadString("FLAGS", key, def);
}

} // namespace

TEST(ProfileReader, Choices) {
    const ReaderCase cases[] = {
        {"plain", "[FLAGS]\nSOURCE=data.rar\n", "SOURCE", "data.rar"},
        {"crlf", "[FLAGS]\r\nSOURCE=data.rar\r\nX=1\r\n", "SOURCE", "data.rar"},
        {"no final newline", "[FLAGS]\nSOURCE=data.rar", "SOURCE", "data.rar"},
        {"section case", "[flags]\nSOURCE=a\n", "SOURCE", "a"},
        {"key case", "[FLAGS]\nsource=a\n", "SOURCE", "a"},
        {"white space trimmed", "  [ FLAGS ]  \n  SOURCE  =  a b  \t\n", "SOURCE", "a b"},
        {"comment line", "[FLAGS]\n;SOURCE=commented\nSOURCE=real\n", "SOURCE", "real"},
        {"first duplicate wins", "[FLAGS]\nSOURCE=first\nSOURCE=second\n", "SOURCE", "first"},
        {"first section wins", "[FLAGS]\nA=1\n[FLAGS]\nSOURCE=late\n", "SOURCE", "DEF"},
        {"empty value", "[FLAGS]\nSOURCE=\n", "SOURCE", ""},
        {"quoted value", "[FLAGS]\nSOURCE=\" spaced \"\n", "SOURCE", " spaced "},
        {"equals in value", "[FLAGS]\nSOURCE=a=b\n", "SOURCE", "a=b"},
        {"missing key", "[FLAGS]\nOTHER=1\n", "SOURCE", "DEF"},
        {"missing section", "[OTHER]\nSOURCE=1\n", "SOURCE", "DEF"},
        {"key in other section", "[OTHER]\nSOURCE=1\n[FLAGS]\nX=2\n", "SOURCE", "DEF"},
        {"8-bit bytes kept", "[FLAGS]\nTITLEMAIN=caf\xe9 \xc3\xa9\n", "TITLEMAIN",
         "caf\xe9 \xc3\xa9"},
        {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[FLAGS]\nSOURCE=a\n", "SOURCE", "a"},
        {"byte-order mark only at the start", "[FLAGS]\n\xEF\xBB\xBFSOURCE=a\n", "SOURCE", "DEF"},
        {"lone CR ends lines", "[FLAGS]\rX=1\rSOURCE=a\rY=2", "SOURCE", "a"},
        {"mixed line ends", "[FLAGS]\r\nX=1\rSOURCE=a\nY=2\r\n", "SOURCE", "a"},
        {"CR LF is one line end", "[FLAGS]\r\n\r\nSOURCE=a\r\n", "SOURCE", "a"},
    };
    testsupport::TempDir dir;
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row writes the same file name, so every read sees only that row's text.
        const std::string path = dir.Write("install.ini", c.file);
        EXPECT_EQ(Read(path, c.key), c.expected);
    }
}

TEST(ProfileReader, MissingFileGivesDefault) {
    testsupport::TempDir dir;
    EXPECT_EQ(Read(dir.Str() + "/absent.ini", "SOURCE"), "DEF");
    // A folder where the file should be is no profile either.
    EXPECT_EQ(Read(dir.Str(), "SOURCE"), "DEF");
}

TEST(ProfileReader, ValueCutToBufferAndCountReported) {
    testsupport::TempDir dir;
    const std::string value(1500, 'v');
    const std::string path = dir.Write("install.ini", "[FLAGS]\nTITLEMAIN=" + value + "\n");
    // Only the first 1023 of the 1500 characters come back.
    EXPECT_EQ(Read(path, "TITLEMAIN"), value.substr(0, 1023));

    char small[8];
    // An 8-byte buffer takes 7 characters and the terminator, and the count returned is those 7
    // characters, not the value's full length.
    EXPECT_EQ(GetPrivateProfileString("FLAGS", "TITLEMAIN", "", small, sizeof small, path), 7u);
    EXPECT_STREQ(small, "vvvvvvv");
    // The default is cut the same way: "untitled" has 8 characters and becomes "untitle".
    EXPECT_EQ(GetPrivateProfileString("FLAGS", "NONE", "untitled", small, sizeof small, path), 7u);
    EXPECT_STREQ(small, "untitle");
}

TEST(ProfileReader, OnlyRegularFilesAreRead) {
    testsupport::TempDir dir;
    const std::string fifo = dir.Str() + "/install.ini";
    testsupport::UnreadPipe pipe(fifo, "[FLAGS]\nSOURCE=from the pipe\n");
    ASSERT_TRUE(pipe.Created());
    EXPECT_EQ(Read(fifo, "SOURCE"), "DEF");
    // Through a symbolic link, to a file and to the pipe.
    const std::string file = dir.Write("real.ini", "[FLAGS]\nSOURCE=linked\n");
    std::filesystem::create_symlink(file, dir.Str() + "/to-file.ini");
    std::filesystem::create_symlink(fifo, dir.Str() + "/to-fifo.ini");
    EXPECT_EQ(Read(dir.Str() + "/to-file.ini", "SOURCE"), "linked");
    EXPECT_EQ(Read(dir.Str() + "/to-fifo.ini", "SOURCE"), "DEF");
    // /dev/null is a device rather than a regular file, so it also gives the default.
    EXPECT_EQ(Read("/dev/null", "SOURCE"), "DEF");
    // Zero opens shows the reader turned the pipe down without opening it, whether it was reached
    // directly or through the link.
    EXPECT_EQ(pipe.TimesOpened(), 0);
    pipe.Release();
}

TEST(ProfileReader, FileIsConsultedAtEachRead) {
    testsupport::TempDir dir;
    const std::string path = dir.Str() + "/install.ini";
    // The reader is made before the file exists; the second read still finds the value written
    // later.
    const ProfileReader reader(path);
    EXPECT_EQ(reader.ReadString("FLAGS", "SOURCE", "none"), "none");
    dir.Write("install.ini", "[FLAGS]\nSOURCE=late.rar\n");
    EXPECT_EQ(reader.ReadString("FLAGS", "SOURCE", "none"), "late.rar");
}
