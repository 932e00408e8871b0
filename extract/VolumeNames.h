#pragma once
// The names of the volumes the library opens after the first one, found the
// way the library finds them, and the check that each of them is a file the
// run can read without waiting: the library opens every volume itself, with
// an open that waits for a writer when the name is a named pipe.
#include <optional>
#include <string>

namespace extract {

// The name the library opens after the volume at volumePath. With the new
// numbering (every RAR 5 archive; a RAR 1.5-4 archive whose main header says
// so) the last group of digits in the file name counts up, keeping its width
// and growing a digit when it runs over: data.part09.rar, data.part10.rar.
// With the old numbering the extension does: data.rar (or .exe, or none),
// data.r00, data.r01 ... data.r99, data.s00.
std::string NextVolumeName(const std::string &volumePath, bool newNumbering);

// The name the library opens after the volume at volumePath, by that
// volume's own numbering; nothing when the file is no RAR archive (the
// library goes no further than that) or cannot be read.
std::optional<std::string> VolumeAfter(const std::string &volumePath);

// Follows the volumes from firstVolume on, each named after the one before
// by that volume's own numbering, while a name exists. Returns the first name
// that exists but is no regular file (symbolic links followed): a named pipe,
// a device, a socket, a folder. Nothing when every existing one is a regular
// file; the walk ends at the first name that does not exist (the library
// reports that one itself) or at a file that is no RAR archive (the library
// goes no further than that).
std::optional<std::string> FirstVolumeNotAFile(const std::string &firstVolume);

} // namespace extract
