// Existence tests and the non-blocking file reader: only regular files count.
#include "platform/system/SystemServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds one case of each kind of path: a regular file, a FIFO, a link to each, a link whose
// target was never made, the folder itself, a character device and the empty path. Only the
// regular file and the link that resolves to it must count, both for FileExists and for
// ReadWholeFile.
TEST(SystemServices, OnlyRegularFilesExistAsFiles) {
    testsupport::TempDir dir;
    const std::string file = dir.Write("file.txt", "bytes");
    const std::string fifo = dir / "pipe";
    // A FIFO exists on disk but is not a regular file, so it must be reported missing, and reading
    // it must not wait for a writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(file, dir / "to-file");
    fs::create_symlink(fifo, dir / "to-pipe");
    // The target "absent" is never created, so this link dangles.
    fs::create_symlink(dir / "absent", dir / "dangling");
    const struct {
        std::string path;
        bool exists;
    } rows[] = {
        {file, true},
        {dir / "to-file", true},
        {fifo, false},
        {dir / "to-pipe", false},
        {dir / "dangling", false},
        {dir.Str(), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const auto &row : rows) {
        // Puts the path of the failing row into the failure message.
        SCOPED_TRACE(row.path);
        EXPECT_EQ(platform::FileExists(row.path), row.exists);
        // Opening a pipe nobody writes to returns at once, and reads as missing.
        EXPECT_EQ(platform::ReadWholeFile(row.path).has_value(), row.exists);
    }
}

// The dynamic loader a program file names in its interpreter entry.
std::string InterpreterOf(const std::string &program) {
    // Reads the 64-bit ELF header, then steps through the program headers starting at e_phoff, one
    // every e_phentsize bytes (with e_phoff 64 and e_phentsize 56, entry 2 is read from offset
    // 176), and returns the path in the first PT_INTERP entry. If the file cannot be read, the
    // header stays zeroed, e_phnum is 0 and the loop is skipped, so the result is empty.
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char *>(&header), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        file.read(reinterpret_cast<char *>(&entry), sizeof entry);
        if (entry.p_type == PT_INTERP) {
            std::string name(entry.p_filesz, '\0');
            file.seekg(static_cast<std::streamoff>(entry.p_offset));
            file.read(name.data(), static_cast<std::streamsize>(name.size()));
            // p_filesz counts the path's terminating NUL, and building the result from c_str()
            // stops at that NUL, so it is not part of the returned name.
            return name.c_str();
        }
    }
    return {};
}

// Runs the command in the folder with the report variable set; what the
// started test executable wrote there.
std::string ReportedProgramPath(const std::vector<std::string> &command, const std::string &folder,
                                const std::string &report) {
    // The child moves into the folder, sets the report variable and replaces itself with the
    // command. Exit code 126 means the chdir failed and 127 means execv failed; the parent expects
    // exit code 0, so either shows up as a failure with the raw status.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("QVX_REPORT_PROGRAM_PATH", report.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        // execv takes argv[0] as a path and does no PATH search. A relative program argument given
        // to the loader is resolved from the folder the child just entered.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Blocks until the child ends, so the report file is complete before it is read.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return testsupport::ReadFile(report);
}

// The program file, not the loader, however the program was started: by its
// path, through a link in another folder, through the system's dynamic loader
// (where /proc/self/exe names the loader) by a relative path or by a link.
TEST(SystemServices, ProgramFilePathNamesTheProgramHoweverStarted) {
    // When the variable is set, this run was started by the test below. It only reports what it
    // sees and returns, so it never starts further children.
    if (const char *report = std::getenv("QVX_REPORT_PROGRAM_PATH")) {
        testsupport::WriteFile(report, platform::ProgramFilePath());
        return;
    }
    char exe[PATH_MAX] = {};
    // realpath gives the program's canonical path, which is what every way of starting it must
    // report.
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    const std::string program = exe;
    EXPECT_EQ(platform::ProgramFilePath(), program);

    testsupport::TempDir dir;
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(program, dir / "link");
    const std::string loader = InterpreterOf(program);
    ASSERT_FALSE(loader.empty());
    // Limits each child run to this one test, so the child takes the report branch above and runs
    // nothing else.
    const std::string filter =
        "--gtest_filter=SystemServices.ProgramFilePathNamesTheProgramHoweverStarted";
    // The child runs in "elsewhere", so the path handed to the loader must be relative to that
    // folder and not to the current one.
    const fs::path relative = fs::relative(program, dir / "elsewhere");
    const struct {
        std::string how;
        std::vector<std::string> command;
    } rows[] = {
        {"by a link", {dir / "link", filter}},
        {"through the loader, relative path", {loader, relative.string(), filter}},
        {"through the loader, by a link", {loader, dir / "link", filter}},
    };
    int turn = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        // Each row gets its own report file, so a child that writes nothing cannot pass by reading
        // an earlier row's result.
        const std::string report = dir / ("report" + std::to_string(turn++));
        EXPECT_EQ(ReportedProgramPath(row.command, dir / "elsewhere", report), program);
    }
}

// ReadAt returns at most the bytes that exist: offset 8 with count 5 on ten bytes gives "89", and
// any offset at or past the end (10, or 1u << 31 = 2147483648) gives an empty string. A file that
// failed to open also reads as empty.
TEST(SystemServices, ReadOnlyFileReadsRanges) {
    testsupport::TempDir dir;
    const platform::ReadOnlyFile file(dir.Write("data", "0123456789"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(file.ReadAt(2, 3), "234");
    EXPECT_EQ(file.ReadAt(8, 5), "89");
    EXPECT_EQ(file.ReadAt(10, 1), "");
    EXPECT_EQ(file.ReadAt(1u << 31, 1), "");
    const platform::ReadOnlyFile missing(dir / "absent");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.ReadAt(0, 4), "");
    EXPECT_EQ(platform::ReadWholeFile(dir / "data"), "0123456789");
}

} // namespace
