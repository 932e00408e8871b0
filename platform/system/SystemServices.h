#pragma once
// System services the windows and the configuration rely on: a 32-bit tick
// counter, existence tests, creating one folder level and the program's path.
// Plain POSIX; no toolkit involved, so the extraction and configuration code
// can use it too.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Milliseconds of a monotonic clock, truncated to 32 bits (wraps after ~49.7 days).
std::uint32_t TickCount();

// Replaces the clock behind TickCount (tests simulate wrap-around with it);
// an empty function restores the real clock.
void SetTickSource(std::function<std::uint32_t()> source);

// True when a regular file exists at the path (symbolic links followed). A
// named pipe, device or socket counts as missing: reading one can block for
// good or never end.
bool FileExists(const std::string &path);

// True when a folder exists at the path (symbolic links followed).
bool DirectoryExists(const std::string &path);

// A regular file opened for reading. Opening never blocks: the path is opened
// without waiting for a writer and dropped unless it names a regular file
// (symbolic links followed), so a named pipe or device reads as missing.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // True when the path named a regular file and it is open.
    bool IsOpen() const { return fd_ >= 0; }
    // Why the path could not be looked up or opened (an errno value: ENOENT,
    // EACCES, EIO ...); 0 when it is open or names no regular file.
    int OpenError() const { return openError_; }
    // Size in bytes when opened; 0 when not open.
    std::uint64_t Size() const { return size_; }
    // The open descriptor (-1 when not open), for reads this class does not
    // offer; it stays owned by this object.
    int Descriptor() const { return fd_; }
    // Up to count bytes from offset (fewer at the end of the file, none on a
    // read failure or when not open).
    std::string ReadAt(std::uint64_t offset, std::size_t count) const;

  private:
    int fd_ = -1;
    int openError_ = 0;
    std::uint64_t size_ = 0;
};

// The whole of a regular file, or nothing when the path names none (see
// ReadOnlyFile) or it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string &path);

// Creates exactly one folder level; a missing parent is not created.
bool CreateDir(const std::string &path);

// Full path of the running program file, symbolic links resolved; empty when
// the kernel cannot tell. It is the file that holds the program's own code
// (this library is linked into the program), as /proc/self/maps names it:
// started through the system's dynamic loader ("ld-linux-x86-64.so.2
// program"), the kernel's /proc/self/exe names the loader, but the program
// file is still mapped from where it lies. /proc/self/exe is the fallback.
std::string ProgramFilePath();

} // namespace platform
