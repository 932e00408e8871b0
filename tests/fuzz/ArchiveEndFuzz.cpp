// Fuzz target over the end-of-archive walk, the main header check, the walk
// that lists the entries and the volume names. The walks and the check read
// the input as an archive file and must come to a verdict (scripts/fuzz runs this with a one-second limit per
// input). A volume name made from the input's first bytes must differ from
// it, keep its folder and grow by a few characters at most.
//
// Input: the first byte's lowest bit picks the numbering, the rest is the
// archive file and, cut to 64 bytes, the volume name.
#include "extract/ArchiveEnd.h"
#include "extract/ArchiveEntries.h"
#include "extract/MainHeader.h"
#include "extract/VolumeNames.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file in memory, named through /proc so the walk opens it by
// path as it opens a volume.
class MemoryFile {
  public:
    MemoryFile(const std::uint8_t *data, std::size_t size) : fd_(memfd_create("volume", 0)) {
        if (fd_ < 0 || write(fd_, data, size) != static_cast<ssize_t>(size))
            std::abort();
    }
    ~MemoryFile() { close(fd_); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool newNumbering = data[0] & 1;
    ++data;
    --size;

    const MemoryFile file(data, size);
    extract::IsCutShort(file.Path());
    extract::IsMainHeaderBroken(file.Path());
    const std::atomic<bool> goOn = false;
    extract::ReadArchiveEntries(file.Path(), goOn);

    const std::string folder = "/release/";
    const std::string name(reinterpret_cast<const char *>(data), size < 64 ? size : 64);
    const std::string next = extract::NextVolumeName(folder + name, newNumbering);
    // ".rar" added and a digit grown at the most.
    if (next == folder + name || next.compare(0, folder.size(), folder) != 0 ||
        next.size() > folder.size() + name.size() + 5)
        std::abort();
    return 0;
}
