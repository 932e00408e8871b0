#pragma once
// Runs the extraction on a worker thread and carries what it reports to the
// window that shows it, so the window stays live while the library works
// (a whole block of data can take the library a quarter of a second).
//
// The run sees the relay as its ProgressView and calls it on the worker
// thread. Title, entry name and bar position go into one snapshot under a
// lock, and the window takes the whole snapshot once a frame: every frame
// shows a state the run really passed through, never an entry name beside a
// title that came before it. IsCancelRequested is answered on the worker: the
// window's abort flag must be safe to read from any thread.
//
// Two calls are answered by the interface thread while the worker waits:
// - an error box, shown after what came before it; the run goes on once the
//   box has been dismissed;
// - the start, the run's first entry name: until then the interface thread
//   handles no events; then the window shows the archive and the entry, and
//   the events pending then are handled before the entry is written (an
//   Escape pressed as the window appeared aborts before any data is written).
#include "extract/ProgressView.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace ui {

class ProgressRelay : public extract::ProgressView {
  public:
    // The worker thread's name, as process listings show it.
    static constexpr const char *WorkerThreadName = "qvx-extraction";
    // How often the window takes the run's latest snapshot.
    static constexpr int FrameMilliseconds = 20;

    // The window is the view on the interface thread; the relay is made on
    // that thread too.
    explicit ProgressRelay(extract::ProgressView &window);

    // Interface thread: runs `run` on a worker thread with the relay as its
    // view, handling the interface's events meanwhile, and returns once the
    // run has returned and the window shows its last state. A failure
    // escaping the run is thrown again here. If the application is
    // terminated meanwhile, the run is asked to stop as by an abort (its
    // remaining error boxes are not shown) and waited for.
    void Run(const std::function<void(extract::ProgressView &)> &run);

    // The run's view (worker thread).
    void SetTitle(const std::string &text) override;
    void SetEntryName(const std::string &text) override;
    void SetBarPosition(int position) override;
    bool IsCancelRequested() override;
    void ShowError(const std::string &text) override;

  private:
    // What the run has reported; what it has not reported yet the window
    // keeps as it is.
    struct Snapshot {
        std::optional<std::string> title;
        std::optional<std::string> entryName;
        std::optional<int> barPosition;
    };

    void Ask(std::function<void()> question);
    void AnswerPending();
    void ShowLatest();
    bool Finished();

    extract::ProgressView &window_;

    std::mutex mutex_;                    // guards the members up to the next blank line
    std::condition_variable_any changed_; // asked, answered, or the run ended
    Snapshot latest_;
    std::function<void()> question_; // asked by the worker, not yet taken
    bool answered_ = false;
    bool started_ = false;
    bool finished_ = false;

    Snapshot shown_;       // interface thread only
    std::stop_token stop_; // worker only
    QObject context_;      // lives on the interface thread: posted work runs there
};

} // namespace ui
