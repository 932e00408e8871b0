#include "ResidentPages.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace platform {

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string permissions; // "r-xp"
    bool file = false;       // backed by a path
    std::size_t residentKb = 0;
    std::size_t anonymousKb = 0; // pages copied on write: the process's own
    bool locked = false;

    bool Releasable() const {
        return file && permissions.size() == 4 && permissions[0] == 'r' && permissions[1] != 'w' &&
               permissions[3] == 'p' && anonymousKb == 0 && !locked && residentKb > 0;
    }
};

// One entry per mapping of /proc/self/smaps: its header line, then
// "Key: value kB" lines and "VmFlags:".
std::vector<Mapping> ReadMappings() {
    std::ifstream smaps("/proc/self/smaps");
    std::vector<Mapping> mappings;
    std::string line;
    while (std::getline(smaps, line)) {
        unsigned long start = 0, end = 0;
        char permissions[8] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %n", &start, &end, permissions,
                        &pathAt) >= 3 &&
            line.find(':') > line.find(' ')) {
            Mapping mapping;
            mapping.start = start;
            mapping.end = end;
            mapping.permissions = permissions;
            mapping.file =
                pathAt > 0 && static_cast<std::size_t>(pathAt) < line.size() && line[pathAt] == '/';
            mappings.push_back(mapping);
            continue;
        }
        if (mappings.empty())
            continue;
        Mapping &current = mappings.back();
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Rss:")
            fields >> current.residentKb;
        else if (key == "Anonymous:")
            fields >> current.anonymousKb;
        else if (key == "VmFlags:")
            for (std::string flag; fields >> flag;)
                current.locked = current.locked || flag == "lo";
    }
    return mappings;
}

} // namespace

std::size_t ReleaseCleanFilePages() {
    std::size_t released = 0;
    for (const Mapping &mapping : ReadMappings()) {
        if (!mapping.Releasable())
            continue;
        if (madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start,
                    MADV_DONTNEED) == 0)
            released += mapping.residentKb * 1024;
    }
    return released;
}

} // namespace platform
