#include "ProgressRelay.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace ui {

namespace {
constexpr int WorkerNice = 5;
}

ProgressRelay::ProgressRelay(extract::ProgressView &window)
    : window_(window), pacing_([this] { Deliver(); }) {}

void ProgressRelay::Run(const std::function<void(extract::ProgressView &)> &run) {
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
        finished_ = false;
        pumped_ = false;
        failure_ = nullptr;
    }
    std::thread worker([this, &run] {
        pthread_setname_np(pthread_self(), WorkerThreadName);
        // The library's decompression (and the helper threads it starts from
        // here, which inherit this) yields to the window and the X server
        // when they need a processor, so the pointer and the repaints are
        // answered at once; it still takes every processor left idle.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WorkerNice);
        std::exception_ptr failure;
        try {
            run(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        failure_ = failure;
        finished_ = true;
        answered_.notify_all();
        // Wakes the interface thread's loop below.
        QMetaObject::invokeMethod(
            &context_, [] {}, Qt::QueuedConnection);
    });
    WaitForTheStart();
    while (!Finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    // The last calls ("Done!" among them) show now, not a frame later.
    Deliver();
    if (failure_)
        std::rethrow_exception(failure_);
}

void ProgressRelay::WaitForTheStart() {
    {
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [this] {
            return finished_ || (!calls_.empty() && (calls_.back().kind == Call::FirstPump ||
                                                     calls_.back().kind == Call::Error));
        });
    }
    Deliver();
}

// A quit stops the run at its next data block, as an abort would; the worker
// sees it the moment it is taken in.
bool ProgressRelay::Quitting() {
    const platform::Application *app = platform::Application::Instance();
    return app != nullptr && app->Terminated();
}

bool ProgressRelay::Finished() {
    std::lock_guard lock(mutex_);
    return finished_;
}

void ProgressRelay::SetTitle(const std::string &text) {
    std::unique_lock lock(mutex_);
    Queue({Call::Title, text}, lock);
}

void ProgressRelay::SetEntryName(const std::string &text) {
    std::unique_lock lock(mutex_);
    Queue({Call::EntryName, text}, lock);
}

void ProgressRelay::SetBarPosition(int position) {
    std::unique_lock lock(mutex_);
    if (!calls_.empty() && calls_.back().kind == Call::Bar) {
        calls_.back().position = position;
        return;
    }
    Queue({Call::Bar, {}, position}, lock);
}

bool ProgressRelay::IsCancelRequested() {
    return Quitting() || window_.IsCancelRequested();
}

void ProgressRelay::ShowError(const std::string &text) {
    WaitForAnswer({Call::Error, text});
}

void ProgressRelay::PumpEvents() {
    {
        std::lock_guard lock(mutex_);
        if (pumped_)
            return;
        pumped_ = true;
    }
    WaitForAnswer({Call::FirstPump, {}, 0});
}

// Queues a call and blocks the worker until the interface thread has
// answered it.
void ProgressRelay::WaitForAnswer(Call call) {
    std::unique_lock lock(mutex_);
    Queue(std::move(call), lock);
    const std::uint64_t ticket = ++waitingCalls_;
    answered_.notify_all(); // the start may be waiting for this call
    answered_.wait(lock, [&] { return answeredCalls_ >= ticket; });
}

void ProgressRelay::Answer() {
    {
        std::lock_guard lock(mutex_);
        ++answeredCalls_;
    }
    answered_.notify_all();
}

// One posted wake-up per delivery: calls queued until the interface thread
// takes the batch ride along, so a run with thousands of blocks a second
// wakes that thread once a frame, not once a block.
void ProgressRelay::Queue(Call call, std::unique_lock<std::mutex> &) {
    calls_.push_back(std::move(call));
    if (posted_)
        return;
    posted_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { pacing_.Request(); }, Qt::QueuedConnection);
}

// Hands the calls queued so far to the window, in order. Calls the worker
// queues meanwhile wait for the next frame, so a fast run cannot keep the
// interface thread here. An error box's own event loop may try to deliver
// again, and calls the worker makes after the box or the first pump was
// answered wait in the queue: they go at the next frame.
void ProgressRelay::Deliver() {
    if (delivering_) {
        deliverAgain_ = true;
        return;
    }
    delivering_ = true;
    deliverAgain_ = false;
    std::deque<Call> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(calls_);
        posted_ = false;
    }
    ApplyLatest(batch);
    delivering_ = false;
    if (deliverAgain_)
        pacing_.Request();
}

// Nothing paints while a batch is applied, so a title, entry name or bar
// position overtaken by a later one of its kind before the next box or first
// pump would never reach the screen: only the latest of each is applied. A
// batch of a thousand small entries costs one caption fit, not a thousand.
void ProgressRelay::ApplyLatest(const std::deque<Call> &batch) {
    const Call *latest[3] = {nullptr, nullptr, nullptr}; // Title, EntryName, Bar
    const auto applyPending = [&] {
        for (const Call *&call : latest) {
            if (call != nullptr)
                Apply(*call);
            call = nullptr;
        }
    };
    for (const Call &call : batch) {
        if (call.kind == Call::Error || call.kind == Call::FirstPump) {
            applyPending();
            Apply(call);
        } else {
            latest[call.kind] = &call;
        }
    }
    applyPending();
}

void ProgressRelay::Apply(const Call &call) {
    switch (call.kind) {
    case Call::Title:
        platform::Guard([&] { window_.SetTitle(call.text); });
        break;
    case Call::EntryName:
        platform::Guard([&] { window_.SetEntryName(call.text); });
        break;
    case Call::Bar:
        platform::Guard([&] { window_.SetBarPosition(call.position); });
        break;
    case Call::Error:
        if (!Quitting())
            platform::Guard([&] { window_.ShowError(call.text); });
        Answer();
        break;
    case Call::FirstPump:
        QCoreApplication::processEvents();
        Answer();
        break;
    }
}

} // namespace ui
