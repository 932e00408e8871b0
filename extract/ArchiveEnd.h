#pragma once
// Whether an archive volume is cut short. The library reports the end of a
// volume cut at (or inside) an entry's header as the normal end of the
// archive, so the run checks the last volume itself: its chain of blocks must
// end in the format's end-of-archive block.
#include <string>

namespace extract {

// True when the file at volumePath is a RAR 1.5-4 or RAR 5 volume that is
// cut short: its blocks run past the end of the file; or it ends without the
// end-of-archive block (RAR 5 always writes one; RAR 1.5-4 archives may be
// made without, so there a chain that ends exactly at the end of the file is
// whole); or it is a volume whose end-of-archive block says that more
// volumes follow. A missing field of an end-of-archive block means what the
// library takes it to mean: no more volumes. False
// when the volume is whole, or when it cannot be judged (not readable, not a
// RAR format this knows, headers encrypted). Reads block headers only.
bool IsCutShort(const std::string &volumePath);

} // namespace extract
