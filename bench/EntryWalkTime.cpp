// How long reading an archive's entries takes (what the room check reads
// while the folder is chosen): the entries' count, their unpacked bytes and
// the wall time of ReadArchiveEntries over every volume; given a
// destination, also the time of the check itself after "ok" (RoomShortage).
//
//   qvx_bench_entry_walk FIRST_VOLUME [DESTINATION]
//
// Prints "entries=N bytes=B ms=T [check_ms=C]", or "unknown ms=T" when the
// entries cannot be known.
#include "extract/ArchiveEntries.h"
#include "extract/NeededRoom.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FIRST_VOLUME [DESTINATION]\n", argv[0]);
        return 2;
    }
    const std::atomic<bool> goOn = false;
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    const auto start = std::chrono::steady_clock::now();
    const auto entries = extract::ReadArchiveEntries(argv[1], goOn);
    const double ms = since(start);
    if (!entries) {
        std::printf("unknown ms=%.1f\n", ms);
        return 1;
    }
    std::uint64_t bytes = 0;
    for (const extract::ArchiveEntry &entry : *entries)
        bytes += entry.Size;
    std::printf("entries=%zu bytes=%llu ms=%.1f", entries->size(),
                static_cast<unsigned long long>(bytes), ms);
    if (argc == 3) {
        const auto checkStart = std::chrono::steady_clock::now();
        const auto shortage = extract::RoomShortage(*entries, argv[2]);
        std::printf(" check_ms=%.2f%s", since(checkStart), shortage ? " (short)" : "");
    }
    std::printf("\n");
    return 0;
}
