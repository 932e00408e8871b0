#include "SystemServices.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <vector>

namespace platform {
namespace {

std::function<std::uint32_t()> &TickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}

std::uint32_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

// The kernel writes a line break in a mapped file's name as "\\012" (and
// nothing else escaped), so the name in /proc/self/maps stays on its line.
std::string UnescapedMapName(const std::string &text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "\\012") == 0) {
            name += '\n';
            i += 3;
        } else {
            name += text[i];
        }
    }
    return name;
}

// The file whose mapping holds the address, from /proc/self/maps: its full
// path as the kernel holds it, links resolved. A name that no longer names a
// regular file (the file was replaced: "... (deleted)") gives nothing, and so
// does an address outside any file. A literal "\\012" in a name reads like an
// escaped line break; the name as written is tried next.
std::string FileMappedAt(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        int nameAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &nameAt) < 2 ||
            address < start || address >= end)
            continue;
        if (nameAt <= 0 || static_cast<std::size_t>(nameAt) >= line.size() || line[nameAt] != '/')
            return {};
        const std::string written = line.substr(static_cast<std::size_t>(nameAt));
        for (const std::string &name : {UnescapedMapName(written), written})
            if (FileExists(name))
                return name;
        return {};
    }
    return {};
}

} // namespace

std::uint32_t TickCount() {
    auto &source = TickSource();
    return source ? source() : MonotonicMilliseconds();
}

void SetTickSource(std::function<std::uint32_t()> source) {
    TickSource() = std::move(source);
}

bool FileExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadOnlyFile::ReadOnlyFile(const std::string &path) {
    // Anything else is not even opened. Should the path change in between,
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer
    // (regular files ignore the flag), and fstat drops it.
    struct stat named {};
    if (path.empty() || stat(path.c_str(), &named) != 0) {
        openError_ = path.empty() ? ENOENT : errno;
        return;
    }
    if (!S_ISREG(named.st_mode))
        return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        close(fd_);
}

std::string ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t count) const {
    if (fd_ < 0 || offset >= size_)
        return {};
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)),
                      '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string &path) {
    const ReadOnlyFile file(path);
    if (!file.IsOpen())
        return std::nullopt;
    std::string bytes = file.ReadAt(0, static_cast<std::size_t>(file.Size()));
    if (bytes.size() != file.Size())
        return std::nullopt;
    return bytes;
}

bool CreateDir(const std::string &path) {
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

std::string ProgramFilePath() {
    if (std::string path = FileMappedAt(reinterpret_cast<std::uintptr_t>(&MonotonicMilliseconds));
        !path.empty())
        return path;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace platform
