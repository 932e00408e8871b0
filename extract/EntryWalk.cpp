#include "EntryWalk.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace extract {

// What the walk's thread and its owner share; the thread holds it for as
// long as it runs, so the owner may forget a walk that has not ended.
struct EntryWalk::Shared {
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<std::vector<ArchiveEntry>> entries;
};

EntryWalk::~EntryWalk() {
    StopRunning();
}

void EntryWalk::StopRunning() {
    if (shared_)
        shared_->stop = true;
    shared_.reset();
}

void EntryWalk::Start(const std::string &firstVolume) {
    if (shared_ && firstVolume == firstVolume_) {
        const std::lock_guard lock(shared_->mutex);
        if (!shared_->done || shared_->entries)
            return;
    }
    StopRunning();
    shared_ = std::make_shared<Shared>();
    firstVolume_ = firstVolume;
    // Detached: a read on a medium that hangs must hold up no one. The
    // thread touches nothing but what it shares and the archive's files.
    std::thread([shared = shared_, firstVolume] {
        std::optional<std::vector<ArchiveEntry>> entries =
            ReadArchiveEntries(firstVolume, shared->stop);
        const std::lock_guard lock(shared->mutex);
        shared->entries = std::move(entries);
        shared->done = true;
        shared->ended.notify_all();
    }).detach();
}

std::optional<std::vector<ArchiveEntry>> EntryWalk::Await(std::chrono::milliseconds bound) {
    if (!shared_)
        return std::nullopt;
    std::optional<std::vector<ArchiveEntry>> entries;
    {
        std::unique_lock lock(shared_->mutex);
        if (shared_->ended.wait_for(lock, bound, [this] { return shared_->done; }))
            entries = std::move(shared_->entries);
    }
    StopRunning();
    return entries;
}

} // namespace extract
