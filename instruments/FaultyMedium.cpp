// A read-only file system that serves a folder as a failing medium would: a
// scratched disc or a dying stick whose reads fail at a place, or a medium
// that goes away in the middle of a read. The end-to-end tests install from
// it to see what the run says.
//
//   qvx_faulty_medium <source folder> <mount point> <MB/s> [RULE...] [-- FUSE options...]
//
// Reads go at the given speed (0: the source's), as with qvx_paced_medium.
// RULE is one of
//   eio:FILE:OFFSET   every read that covers byte OFFSET of FILE fails with EIO
//   gone:FILE:OFFSET  the first read that covers byte OFFSET of FILE ends this
//                     process: the medium is gone, and everything below the
//                     mount point fails with ENOTCONN until it is unmounted
// FILE is the file's path below the source folder (data.part1.rar, docs/a.txt).
// Runs in the foreground until the mount point is unmounted (fusermount3 -u;
// after a gone rule, fusermount3 -u -z).
//
// A file a rule names is opened without keep_cache, so no page of it read
// under an earlier open hides a fault; the pages of a failed read are never
// cached by the kernel. Every other file keeps its cache, as on a medium.
#include "ReadOnlyPassThrough.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class Fault { Eio, Gone };

struct Rule {
    Fault fault;
    std::string file; // as FUSE names it: "/" + the path below the source
    off_t offset;
};
std::vector<Rule> rules;

bool ParseRule(const std::string &text, Rule &rule) {
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    if (first == std::string::npos || last == first)
        return false;
    const std::string kind = text.substr(0, first);
    if (kind != "eio" && kind != "gone")
        return false;
    char *end = nullptr;
    const long long offset = std::strtoll(text.c_str() + last + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + last + 1 || offset < 0)
        return false;
    rule = {kind == "eio" ? Fault::Eio : Fault::Gone,
            "/" + text.substr(first + 1, last - first - 1), static_cast<off_t>(offset)};
    return true;
}

bool BearsFaults(const char *path) {
    for (const Rule &rule : rules)
        if (rule.file == path)
            return true;
    return false;
}

int Open(const char *path, fuse_file_info *file) {
    static const fuse_operations passThrough = instruments::ReadOnlyPassThrough();
    const int result = passThrough.open(path, file);
    if (result == 0 && BearsFaults(path))
        file->keep_cache = 0;
    return result;
}

int Read(const char *path, char *buffer, std::size_t size, off_t offset, fuse_file_info *file) {
    for (const Rule &rule : rules) {
        if (rule.file != path || rule.offset < offset ||
            rule.offset >= offset + static_cast<off_t>(size))
            continue;
        if (rule.fault == Fault::Gone)
            _exit(0); // the kernel ends the connection with the process
        return -EIO;
    }
    return instruments::PacedRead(path, buffer, size, offset, file);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s <source folder> <mount point> <MB/s> [eio|gone:FILE:OFFSET...] "
                     "[-- FUSE options...]\n",
                     argv[0]);
        return 2;
    }
    instruments::PaceReads(std::atof(argv[3]) * 1e6);
    int next = 4;
    for (; next < argc && std::string(argv[next]) != "--"; ++next) {
        Rule rule;
        if (!ParseRule(argv[next], rule)) {
            std::fprintf(stderr, "%s: not a rule: %s\n", argv[0], argv[next]);
            return 2;
        }
        rules.push_back(rule);
    }
    if (next < argc)
        ++next; // past "--"
    fuse_operations operations = instruments::ReadOnlyPassThrough();
    operations.open = Open;
    operations.read = Read;
    return instruments::RunMedium(argv[0], argv[1], argv[2], "qvx-faulty-medium", operations,
                                  argc - next, argv + next);
}
