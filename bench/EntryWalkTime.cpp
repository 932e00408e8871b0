// How long reading an archive's entries takes (what the room check reads
// while the folder is chosen): the entries' count, their unpacked bytes and
// the wall time of ReadArchiveEntries over every volume.
//
//   qvx_bench_entry_walk FIRST_VOLUME
//
// Prints "entries=N bytes=B ms=T", or "unknown ms=T" when the entries
// cannot be known.
#include "extract/ArchiveEntries.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIRST_VOLUME\n", argv[0]);
        return 2;
    }
    const std::atomic<bool> goOn = false;
    const auto start = std::chrono::steady_clock::now();
    const auto entries = extract::ReadArchiveEntries(argv[1], goOn);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!entries) {
        std::printf("unknown ms=%.1f\n", ms);
        return 1;
    }
    std::uint64_t bytes = 0;
    for (const extract::ArchiveEntry &entry : *entries)
        bytes += entry.Size;
    std::printf("entries=%zu bytes=%llu ms=%.1f\n", entries->size(),
                static_cast<unsigned long long>(bytes), ms);
    return 0;
}
