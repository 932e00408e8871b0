// A read-only file system that serves a folder as a slow medium would: every
// read of file data waits its turn on one channel of the given speed, as on a
// stick, a disc or a network share. The installation benchmark mounts it
// fresh for each side it times (nothing of the medium is then in the page
// cache); the end-to-end tests install from it.
//
//   qvx_paced_medium <source folder> <mount point> <MB/s> [FUSE options...]
//
// A speed of 0 reads at the speed of the source. Runs in the foreground until
// the mount point is unmounted (fusermount3 -u or umount).
//
// Opens set keep_cache, as the kernel's own file systems on a medium behave:
// without it the kernel would drop a file's cached pages whenever the file is
// opened again, and what a reader had read ahead would be read a second time.
#include "ReadOnlyPassThrough.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <source folder> <mount point> <MB/s> [FUSE options...]\n",
                     argv[0]);
        return 2;
    }
    instruments::PaceReads(std::atof(argv[3]) * 1e6);
    fuse_operations operations = instruments::ReadOnlyPassThrough();
    operations.read = instruments::PacedRead;
    return instruments::RunMedium(argv[0], argv[1], argv[2], "qvx-paced-medium", operations,
                                  argc - 4, argv + 4);
}
