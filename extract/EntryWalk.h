#pragma once
// Reads an archive's entries (ReadArchiveEntries) on a thread of its own, so
// that the reading overlaps with what the user does meanwhile, such as
// choosing a folder, and takes nothing from the time after it.
#include "extract/ArchiveEntries.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace extract {

class EntryWalk {
  public:
    EntryWalk() = default;
    // A walk still running is told to stop and left to end on its own.
    ~EntryWalk();
    EntryWalk(const EntryWalk &) = delete;
    EntryWalk &operator=(const EntryWalk &) = delete;

    // Starts reading the entries of the archive whose first volume is
    // firstVolume, unless a walk of that archive is under way or has its
    // entries ready; a walk of another archive is told to stop.
    void Start(const std::string &firstVolume);

    // The entries, once the walk has them, waiting at most bound for them.
    // Nothing when the entries cannot be known, when no walk was started, or
    // when the walk is not done by then: it is then told to stop, so that it
    // does not read the archive alongside the extraction, and is forgotten.
    // Callable from one thread at a time.
    std::optional<std::vector<ArchiveEntry>> Await(std::chrono::milliseconds bound);

  private:
    struct Shared;
    void StopRunning();

    std::shared_ptr<Shared> shared_;
    std::string firstVolume_;
};

} // namespace extract
