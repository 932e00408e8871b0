// The relay on its own: a run function stands in for the extraction on the
// worker thread, a recording view for the window on the interface thread, and
// the real event loop carries what passes between them.
#include "ui/ProgressRelay.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Shown {
    std::string title;
    std::string entryName;
    int bar = 0;
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &shown) {
    return out << "{" << shown.title << ", " << shown.entryName << ", " << shown.bar << "}";
}

// The window's side. A change is painted as a widget's is: once the handler
// that made it has returned, with every change made until then. Keeps what
// each paint showed, the boxes and what was shown under each, and counts the
// calls that came on any other thread.
class RecordingWindow : public extract::ProgressView {
  public:
    Shown now{"Installing", "Filename:", 0};
    std::vector<Shown> frames;
    std::vector<std::string> boxes;
    std::vector<Shown> shownAtBoxes;
    std::atomic<int> boxesDismissed = 0;
    std::atomic<bool> cancelRequested = false;
    int callsOffTheInterfaceThread = 0;

    void SetTitle(const std::string &text) override {
        Record([&] { now.title = text; });
    }
    void SetEntryName(const std::string &text) override {
        Record([&] { now.entryName = text; });
    }
    void SetBarPosition(int position) override {
        Record([&] { now.bar = position; });
    }
    bool IsCancelRequested() override { return cancelRequested; }
    void ShowError(const std::string &text) override {
        CheckThread();
        Paint(); // the box's own event loop paints the window first
        boxes.push_back(text);
        shownAtBoxes.push_back(now);
        ++boxesDismissed;
    }

  private:
    template <typename Change> void Record(Change change) {
        CheckThread();
        change();
        if (!paintPending_)
            QMetaObject::invokeMethod(
                &context_, [this] { Paint(); }, Qt::QueuedConnection);
        paintPending_ = true;
    }
    void Paint() {
        if (paintPending_)
            frames.push_back(now);
        paintPending_ = false;
    }
    void CheckThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++callsOffTheInterfaceThread;
    }
    bool paintPending_ = false;
    QObject context_; // posted paints go with the window
};

// The run's side: makes the calls and keeps every state it passed through,
// starting from what the window showed.
class ScriptedRun {
  public:
    ScriptedRun(extract::ProgressView &view, Shown start) : states{start}, view_(view) {}
    void Title(const std::string &text) {
        view_.SetTitle(text);
        Passed([&](Shown &s) { s.title = text; });
    }
    void Entry(const std::string &text) {
        view_.SetEntryName(text);
        Passed([&](Shown &s) { s.entryName = text; });
    }
    void Bar(int position) {
        view_.SetBarPosition(position);
        Passed([&](Shown &s) { s.bar = position; });
    }
    std::vector<Shown> states;

  private:
    template <typename Change> void Passed(Change change) {
        Shown next = states.back();
        change(next);
        states.push_back(next);
    }
    extract::ProgressView &view_;
};

// Each frame the window painted shows a state the run passed through, in the
// run's order.
testing::AssertionResult InRunOrder(const std::vector<Shown> &window,
                                    const std::vector<Shown> &run) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        while (at < run.size() && !(run[at] == window[i]))
            ++at;
        if (at == run.size())
            return testing::AssertionFailure()
                   << "frame " << i << " " << window[i] << " is no later state of the run";
    }
    return testing::AssertionSuccess();
}

int WorkerThreads() {
    int count = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name == ui::ProgressRelay::WorkerThreadName;
    }
    return count;
}

TEST(ProgressRelay, CaptionsReachTheWindowInTheRunsOrder) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    std::vector<Shown> runStates;
    bool onAnotherThread = false;
    int workerNice = 0;
    relay.Run([&](extract::ProgressView &view) {
        onAnotherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        ScriptedRun run(view, window.now);
        for (int volume = 1; volume <= 3; ++volume) {
            run.Title("Installing - (set.part" + std::to_string(volume) + ".rar)");
            for (int entry = 1; entry <= 300; ++entry) {
                run.Entry("v" + std::to_string(volume) + "-e" + std::to_string(entry));
                for (int bar = 0; bar <= 100; bar += 25)
                    run.Bar(bar);
            }
        }
        run.Bar(0);
        run.Title("Done!");
        runStates = run.states;
    });
    QCoreApplication::processEvents(); // the last paint

    EXPECT_TRUE(onAnotherThread);
    EXPECT_EQ(workerNice, 5);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0); // the interface thread keeps its own
    EXPECT_EQ(window.callsOffTheInterfaceThread, 0);
    EXPECT_TRUE(InRunOrder(window.frames, runStates));
    // The start: the first volume and its first entry show together in the
    // first frame, so no frame shows the entry beside "Installing".
    ASSERT_GE(window.frames.size(), 2u);
    EXPECT_EQ(window.frames.front(), (Shown{"Installing - (set.part1.rar)", "v1-e1", 0}));
    // Shown when Run returns, with nothing left behind.
    EXPECT_EQ(window.frames.back(), (Shown{"Done!", "v3-e300", 0}));
    EXPECT_EQ(WorkerThreads(), 0);
}

TEST(ProgressRelay, ErrorBoxComesAfterWhatCameBeforeItAndHoldsTheRun) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    std::vector<Shown> runStates;
    int dismissedWhenTheRunWentOn = -1;
    relay.Run([&](extract::ProgressView &view) {
        ScriptedRun run(view, window.now);
        run.Title("Installing - (data.part1.rar)");
        run.Entry("first.bin");
        run.Bar(40);
        run.Title("Installing - (data.part2.rar)");
        view.ShowError("Volume open error");
        dismissedWhenTheRunWentOn = window.boxesDismissed;
        run.Entry("second.bin");
        run.Bar(70);
        runStates = run.states;
    });
    QCoreApplication::processEvents(); // the last paint

    EXPECT_EQ(window.boxes, std::vector<std::string>{"Volume open error"});
    EXPECT_EQ(window.shownAtBoxes,
              (std::vector<Shown>{{"Installing - (data.part2.rar)", "first.bin", 40}}));
    EXPECT_EQ(dismissedWhenTheRunWentOn, 1);
    EXPECT_TRUE(InRunOrder(window.frames, runStates));
    EXPECT_EQ(window.frames.back(), (Shown{"Installing - (data.part2.rar)", "second.bin", 70}));
    EXPECT_EQ(window.callsOffTheInterfaceThread, 0);
}

TEST(ProgressRelay, ErrorBoxBeforeTheFirstEntryIsTheStart) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    relay.Run([&](extract::ProgressView &view) { view.ShowError("Cannot open /rel/data.rar"); });
    EXPECT_EQ(window.boxes, std::vector<std::string>{"Cannot open /rel/data.rar"});
    EXPECT_EQ(window.shownAtBoxes, (std::vector<Shown>{{"Installing", "Filename:", 0}}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.frames.empty()); // nothing the run did not report
}

// What the user does as the window appears is taken in at the start, after
// the window shows the first entry and before the run goes on to write it.
TEST(ProgressRelay, EventsPendingAtTheStartAreHandledBeforeTheFirstEntryIsWritten) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    Shown shownAtTheKey;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            shownAtTheKey = window.now;
            window.cancelRequested = true;
        },
        Qt::QueuedConnection);
    bool seenAtTheFirstBlock = false;
    relay.Run([&](extract::ProgressView &view) {
        view.SetTitle("Installing - (data.rar)");
        view.SetEntryName("a.txt");
        view.SetBarPosition(10);
        seenAtTheFirstBlock = view.IsCancelRequested();
    });
    EXPECT_EQ(shownAtTheKey, (Shown{"Installing - (data.rar)", "a.txt", 0}));
    EXPECT_TRUE(seenAtTheFirstBlock);
}

// The library holds a block (decompressing, or waiting for the disk) while
// the user aborts: the window takes the abort meanwhile, and the run sees it
// at its next block.
TEST(ProgressRelay, AbortWhileTheLibraryHoldsABlockIsSeenAtTheNextBlock) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    std::mutex mutex;
    std::condition_variable changed;
    bool aborted = false;
    std::vector<bool> flagAtBlocks;
    relay.Run([&](extract::ProgressView &view) {
        view.SetTitle("Installing - (data.rar)");
        view.SetEntryName("big.bin");
        view.SetBarPosition(1);
        flagAtBlocks.push_back(view.IsCancelRequested());
        // Inside the block: the user's abort reaches the window through the
        // interface thread's own event loop while the run waits for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                window.cancelRequested = true;
                std::lock_guard lock(mutex);
                aborted = true;
                changed.notify_all();
            },
            Qt::QueuedConnection);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return aborted; });
        }
        view.SetBarPosition(2);
        flagAtBlocks.push_back(view.IsCancelRequested());
        view.SetTitle("Done!");
    });
    EXPECT_EQ(flagAtBlocks, (std::vector<bool>{false, true}));
    EXPECT_EQ(window.now, (Shown{"Done!", "big.bin", 2}));
}

TEST(ProgressRelay, FailureEscapingTheRunIsThrownOnTheInterfaceThread) {
    RecordingWindow window;
    ui::ProgressRelay relay(window);
    QThread *thrownOn = nullptr;
    try {
        relay.Run([&](extract::ProgressView &view) {
            view.SetTitle("Installing - (data.rar)");
            view.SetEntryName("a.txt");
            throw std::runtime_error("out of memory");
        });
        ADD_FAILURE() << "Run returned";
    } catch (const std::runtime_error &failure) {
        thrownOn = QThread::currentThread();
        EXPECT_STREQ(failure.what(), "out of memory");
    }
    EXPECT_EQ(thrownOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(window.now, (Shown{"Installing - (data.rar)", "a.txt", 0}));
    EXPECT_EQ(WorkerThreads(), 0);

    // The relay serves the next run as before.
    relay.Run([&](extract::ProgressView &view) {
        view.SetEntryName("b.txt");
        view.SetTitle("Done!");
    });
    EXPECT_EQ(window.now, (Shown{"Done!", "b.txt", 0}));
}

} // namespace
