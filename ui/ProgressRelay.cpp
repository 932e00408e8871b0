#include "ProgressRelay.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace ui {

namespace {

constexpr int WorkerNice = 5;

// A quit stops the run at its next data block, as an abort would; the worker
// sees it the moment the interface thread has taken it in.
bool Quitting() {
    const platform::Application *app = platform::Application::Instance();
    return app != nullptr && app->Terminated();
}

template <typename T, typename Show>
void ShowIfChanged(const std::optional<T> &latest, std::optional<T> &shown, Show show) {
    if (!latest || latest == shown)
        return;
    show(*latest);
    shown = latest;
}

} // namespace

ProgressRelay::ProgressRelay(extract::ProgressView &window) : window_(window) {}

void ProgressRelay::Run(const std::function<void(extract::ProgressView &)> &run) {
    {
        std::lock_guard lock(mutex_);
        latest_ = {};
        started_ = false;
        finished_ = false;
    }
    shown_ = {};
    std::exception_ptr failure;
    {
        // Joined when this block is left, also by a failure on this thread;
        // a stop requested then ends the run's waits and stops it at its next
        // data block.
        std::jthread worker([&](std::stop_token stop) {
            pthread_setname_np(pthread_self(), WorkerThreadName);
            // The library's decompression (and the helper threads it starts
            // from here, which inherit this) yields to the window and the X
            // server when they need a processor, so the pointer and the
            // repaints are answered at once; it still takes every processor
            // left idle.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WorkerNice);
            stop_ = stop;
            try {
                run(*this);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            finished_ = true;
            changed_.notify_all();
            // Wakes the interface thread's loop below.
            QMetaObject::invokeMethod(
                &context_, [] {}, Qt::QueuedConnection);
        });
        // The start: no events are handled here until the run has named its
        // first entry, asked for a box or ended.
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return question_ || finished_; });
        }
        AnswerPending();
        QTimer frames;
        frames.callOnTimeout([this] { platform::Guard([this] { ShowLatest(); }); });
        frames.start(FrameMilliseconds);
        while (!Finished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The last state ("Done!" among it) shows now, not a frame later.
    ShowLatest();
    if (failure)
        std::rethrow_exception(failure);
}

bool ProgressRelay::Finished() {
    std::lock_guard lock(mutex_);
    return finished_;
}

void ProgressRelay::SetTitle(const std::string &text) {
    std::lock_guard lock(mutex_);
    latest_.title = text;
}

void ProgressRelay::SetEntryName(const std::string &text) {
    {
        std::lock_guard lock(mutex_);
        latest_.entryName = text;
        if (started_)
            return;
        started_ = true;
    }
    Ask([this] {
        ShowLatest();
        QCoreApplication::processEvents();
    });
}

void ProgressRelay::SetBarPosition(int position) {
    std::lock_guard lock(mutex_);
    latest_.barPosition = position;
}

bool ProgressRelay::IsCancelRequested() {
    return stop_.stop_requested() || Quitting() || window_.IsCancelRequested();
}

void ProgressRelay::ShowError(const std::string &text) {
    Ask([this, text] {
        ShowLatest();
        if (!Quitting())
            window_.ShowError(text);
    });
}

// Worker: hands the question to the interface thread and waits until it has
// been answered, or the run is being stopped.
void ProgressRelay::Ask(std::function<void()> question) {
    std::unique_lock lock(mutex_);
    question_ = std::move(question);
    answered_ = false;
    changed_.notify_all(); // the start may be waiting for this
    QMetaObject::invokeMethod(
        &context_, [this] { AnswerPending(); }, Qt::QueuedConnection);
    changed_.wait(lock, stop_, [this] { return answered_; });
    question_ = nullptr; // not taken: the run is being stopped
}

// Interface thread: answers the worker's question, if one is waiting.
void ProgressRelay::AnswerPending() {
    std::function<void()> question;
    {
        std::lock_guard lock(mutex_);
        question.swap(question_);
    }
    if (!question)
        return;
    platform::Guard(question);
    std::lock_guard lock(mutex_);
    answered_ = true;
    changed_.notify_all();
}

// Interface thread: gives the window what changed since the last frame, all
// of one snapshot before anything paints.
void ProgressRelay::ShowLatest() {
    Snapshot latest;
    {
        std::lock_guard lock(mutex_);
        latest = latest_;
    }
    ShowIfChanged(latest.title, shown_.title, [this](auto &text) { window_.SetTitle(text); });
    ShowIfChanged(latest.entryName, shown_.entryName,
                  [this](auto &text) { window_.SetEntryName(text); });
    ShowIfChanged(latest.barPosition, shown_.barPosition,
                  [this](int position) { window_.SetBarPosition(position); });
}

} // namespace ui
