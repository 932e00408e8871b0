#include "ResidentPages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Range {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::size_t residentPages = 0;
};

// Private, read-only mappings of files, from /proc/self/maps (which, unlike
// smaps, costs the kernel no walk over the pages).
std::vector<Range> ReadOnlyFileMappings() {
    std::ifstream maps("/proc/self/maps");
    std::vector<Range> ranges;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        char permissions[8] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &start, &end, permissions,
                        &pathAt) < 3)
            continue;
        const std::string access = permissions;
        const bool file =
            pathAt > 0 && static_cast<std::size_t>(pathAt) < line.size() && line[pathAt] == '/';
        if (file && access.size() == 4 && access[0] == 'r' && access[1] != 'w' && access[3] == 'p')
            ranges.push_back({start, end, 0});
    }
    return ranges;
}

// Whether every page of the range that the process holds is the file's own
// (not a copy the process wrote to, resident or swapped out); counts the
// resident ones. Bits of a /proc/self/pagemap entry: 63 present, 62 swapped,
// 61 file page.
bool HoldsOnlyFilePages(int pagemap, Range &range, std::size_t pageSize) {
    constexpr std::uint64_t Present = 1ull << 63, Swapped = 1ull << 62, FilePage = 1ull << 61;
    std::vector<std::uint64_t> entries(4096);
    std::size_t counted = 0;
    for (std::uintptr_t page = range.start / pageSize; page < range.end / pageSize;) {
        const std::size_t wanted =
            std::min<std::size_t>(entries.size(), range.end / pageSize - page);
        const ssize_t got = pread(pagemap, entries.data(), wanted * sizeof(std::uint64_t),
                                  static_cast<off_t>(page * sizeof(std::uint64_t)));
        if (got <= 0)
            return false;
        const std::size_t read = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
        for (std::size_t i = 0; i < read; ++i) {
            const std::uint64_t entry = entries[i];
            if ((entry & Swapped) || ((entry & Present) && !(entry & FilePage)))
                return false;
            counted += (entry & Present) != 0;
        }
        page += read;
    }
    range.residentPages = counted;
    return true;
}

} // namespace

std::size_t ReleaseCleanFilePages() {
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return 0;
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<Range> clean;
    for (Range &range : ReadOnlyFileMappings()) {
        if (!HoldsOnlyFilePages(pagemap, range, pageSize))
            continue;
        // Neighbours (a library's code beside its constant data) go in one call.
        if (!clean.empty() && clean.back().end == range.start) {
            clean.back().end = range.end;
            clean.back().residentPages += range.residentPages;
        } else {
            clean.push_back(range);
        }
    }
    close(pagemap);
    std::size_t released = 0;
    for (const Range &range : clean)
        if (madvise(reinterpret_cast<void *>(range.start), range.end - range.start,
                    MADV_DONTNEED) == 0)
            released += range.residentPages * pageSize;
    return released;
}

} // namespace platform
