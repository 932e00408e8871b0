#pragma once
// The read-only FUSE pass-through the medium instruments share: a folder
// served as it lies, every write refused, and the channel that paces reads at
// a medium's speed. Each instrument puts its own read in (paced, faulty) and
// mounts it with RunMedium.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <string>

namespace instruments {

// The source path of a path below the mount point.
std::string SourcePath(const char *path);

// Attributes, links, folders, opens for reading (with keep_cache, as the
// kernel's own file systems on a medium keep a file's pages when it is opened
// again), closes and file-system figures of the folder; no read.
fuse_operations ReadOnlyPassThrough();

// Sets the channel's speed in bytes per second (0, the start: unpaced).
void PaceReads(double bytesPerSecond);

// The channel carries one read at a time at the medium's speed: waits for
// the reads before this one, then for its own bytes. An idle channel saves up
// no time, so reads never come faster than the speed.
void WaitForTheChannel(std::size_t bytes);

// A read of the open file, carried by the channel: FUSE's read operation.
int PacedRead(const char *path, char *buffer, std::size_t size, off_t offset, fuse_file_info *file);

// Serves sourceFolder at mountPoint with the operations, in the foreground,
// until it is unmounted; extraOptions follow the read-only options. Returns
// fuse_main's result, or 2 when the source folder cannot be resolved.
int RunMedium(const char *program, const char *sourceFolder, const char *mountPoint,
              const char *name, const fuse_operations &operations, int extraCount,
              char **extraOptions);

} // namespace instruments
