#pragma once
// Runs the extraction on a worker thread and carries what it reports to the
// window that shows it, so the window stays live while the library works
// (a whole block of data can take the library a quarter of a second).
//
// The run sees the relay as its ProgressView and calls it on the worker
// thread. The relay hands the calls to the window on the interface thread, in
// the order the run made them, one batch a frame at most, so the window paints
// a state the run really passed through and no earlier caption shows after a
// later one. Within a batch, a title, entry name or bar position overtaken by
// a later one of its kind (before the next error box) is not applied: nothing
// paints inside a batch, so it would never have reached the screen.
// ShowError blocks the worker until the window's box has been dismissed.
// IsCancelRequested is answered at once from the worker: the window's abort
// flag must be safe to read from any thread.
//
// The start keeps the order a run on the interface thread had: until the
// run's first PumpEvents (the first entry about to be written), its first
// error box or its end, the interface thread waits and handles no events;
// that first PumpEvents then waits until the window shows what came before
// it and has handled the events pending then (an Escape pressed as the window
// appeared aborts before any data is written). Later PumpEvents do nothing:
// the interface thread handles its events on its own.
#include "extract/ProgressView.h"
#include "platform/PaintThrottle.h"

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace ui {

class ProgressRelay : public extract::ProgressView {
  public:
    // The worker thread's name, as process listings show it.
    static constexpr const char *WorkerThreadName = "qvx-extraction";

    // The window is the view on the interface thread; the relay is made on
    // that thread too.
    explicit ProgressRelay(extract::ProgressView &window);

    // Interface thread: runs `run` on a worker thread with the relay as its
    // view, handling the interface's events meanwhile, and returns once the
    // run has returned and every call it made has reached the window. A
    // failure escaping the run is thrown again here. If the application is
    // terminated meanwhile, the run is asked to stop as by an abort (its
    // remaining error boxes are not shown) and waited for.
    void Run(const std::function<void(extract::ProgressView &)> &run);

    // The run's view (worker thread).
    void SetTitle(const std::string &text) override;
    void SetEntryName(const std::string &text) override;
    void SetBarPosition(int position) override;
    void PumpEvents() override;
    bool IsCancelRequested() override;
    void ShowError(const std::string &text) override;

  private:
    struct Call {
        enum Kind {
            Title,
            EntryName,
            Bar,
            Error,
            FirstPump
        } kind; // the first three index ApplyLatest
        std::string text;
        int position = 0;
    };

    void Queue(Call call, std::unique_lock<std::mutex> &lock);
    void WaitForAnswer(Call call);
    void Answer();
    void WaitForTheStart();
    void Deliver();
    void ApplyLatest(const std::deque<Call> &batch);
    void Apply(const Call &call);
    bool Finished();
    static bool Quitting();

    extract::ProgressView &window_;
    QObject context_; // lives on the interface thread: posted work runs there
    platform::PaintThrottle pacing_;

    std::mutex mutex_;                 // guards everything below but delivering_
    std::condition_variable answered_; // a waiting call was answered, or the run ended
    std::deque<Call> calls_;
    bool posted_ = false;
    bool finished_ = false;
    bool pumped_ = false;             // the run's first PumpEvents has come
    std::uint64_t waitingCalls_ = 0;  // calls the worker waited on, in all
    std::uint64_t answeredCalls_ = 0; // of those, answered
    std::exception_ptr failure_;

    bool delivering_ = false;   // interface thread only
    bool deliverAgain_ = false; // interface thread only: a delivery came while one ran
};

} // namespace ui
