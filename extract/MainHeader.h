#pragma once
// Whether an archive's main header is where its format puts it. The library
// opens an archive whose main header is missing or damaged without a word:
// with another block in its place it then finds no entries, and with a
// damaged one it unpacks the entries and fails only at the end. The run
// checks the block itself right after the open.
#include <string>

namespace extract {

// True when the file at archivePath is a RAR 1.5-4 or RAR 5 archive whose
// first block after the signature is not a whole main header: a block of
// another type (in RAR 5 an archive encryption header may come first, which
// hides the main header and counts as whole), one whose checksum does not
// match, or one cut short by the end of the file. False when the main header
// is whole, or when the file cannot be judged (not readable, no signature).
// Reads the first block only.
bool IsMainHeaderBroken(const std::string &archivePath);

} // namespace extract
