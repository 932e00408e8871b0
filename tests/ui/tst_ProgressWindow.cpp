// The progress window around real extraction runs: when close requests take
// effect, the abort paths, the timer, a failed open and a second run.
#include "WindowSet.h"
#include "config/InstallerState.h"
#include "extract/ArchiveLibrary.h"
#include "platform/Application.h"
#include "tests/support/TempDir.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/ProgressRelay.h"
#include "ui/ProgressWindow.h"

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using config::InstallerState;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class ProgressWindowTest : public WindowSetTest {
  protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        source.Write("content/a.txt", std::string(200000, 'a'));
        source.Write("content/sub/b.txt", std::string(300000, 'b'));
        ASSERT_TRUE(RunRar(source / "content", "a -m0 -r '" + source / "data.rar" + "' a.txt sub"));
        InstallerState.ArchivePath = source.Str() + "/data.rar";
        InstallerState.DestinationFolder = destination.Str();
    }

    // One tick of the window's 500 ms timer, seen after the window's own
    // handler ran: the title it found and whether the window is closing.
    struct Tick {
        std::string title;
        bool closing = false;
    };

    // Shows the window as "install" does; returns the timer's ticks during
    // the showing.
    std::vector<Tick> Show() {
        progressWindow->entryProgressBar->SetPosition(0);
        progressWindow->SetCancelRequested(0);
        std::vector<Tick> ticks;
        const auto watch = QObject::connect(progressWindow->doneTimer, &QTimer::timeout, [&ticks] {
            ticks.push_back({progressWindow->titleLabel->Text(),
                             progressWindow->GetModalResult() != platform::mrNone});
        });
        progressWindow->ShowModal();
        QObject::disconnect(watch);
        return ticks;
    }

    // The showing ended at a tick of the timer that found "Done!", not at once.
    static bool ClosedByATickAfterDone(const std::vector<Tick> &ticks) {
        return !ticks.empty() && ticks.back().closing && ticks.back().title == "Done!";
    }
    bool Extracted(const std::string &name) const { return fs::exists(destination.Path() / name); }

    TempDir source;
    TempDir destination;
};

} // namespace

TEST_F(ProgressWindowTest, RunCompletesAndTheTimerClosesOnDone) {
    const std::vector<Tick> ticks = Show();
    EXPECT_FALSE(progressWindow->isVisible());
    EXPECT_EQ(progressWindow->titleLabel->Text(), "Done!");
    EXPECT_EQ(progressWindow->entryNameLabel->Text(), "sub"); // the folder entry comes last
    EXPECT_EQ(progressWindow->entryProgressBar->Position(), 0);
    EXPECT_TRUE(Extracted("a.txt"));
    EXPECT_TRUE(Extracted("sub/b.txt"));
    EXPECT_TRUE(CapturedBoxes().empty());
    // Closed by a tick of the 500 ms timer after "Done!".
    EXPECT_TRUE(ClosedByATickAfterDone(ticks));
}

TEST_F(ProgressWindowTest, AbortDuringTheRunStopsItAndClosesAtTheNextTick) {
    const struct {
        const char *how;
        std::function<void()> abort;
    } ways[] = {
        {"Escape", [] { QTest::keyClick(progressWindow, Qt::Key_Escape); }},
        {"Enter", [] { QTest::keyClick(progressWindow->abortFlagButton, Qt::Key_Return); }},
        {"space", [] { QTest::keyClick(progressWindow->abortFlagButton, Qt::Key_Space); }},
        {"abort, right button", [] { PressOn(progressWindow->abortButton, Qt::RightButton); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        fs::remove_all(destination.Path() / "a.txt");
        // Fires at the run's start, before the first entry is written.
        QTimer::singleShot(0, [&] { way.abort(); });
        const std::vector<Tick> ticks = Show();
        EXPECT_TRUE(progressWindow->IsCancelRequested());
        // The close request made during the run was dropped: the window stayed
        // up until a tick of its timer found "Done!".
        EXPECT_TRUE(ClosedByATickAfterDone(ticks));
        EXPECT_EQ(progressWindow->titleLabel->Text(), "Done!");
        EXPECT_FALSE(Extracted("a.txt"));
        EXPECT_TRUE(CapturedBoxes().empty());
    }
    EXPECT_EQ(progressWindow->abortButton->Colour(), ui::PressedColour);
}

TEST_F(ProgressWindowTest, FailedOpenWaitsForTheUserThenClosesAtOnce) {
    InstallerState.ArchivePath = source.Write("not-an-archive.rar", "this is no archive at all");
    // The window stays up through two ticks after the failure was reported;
    // at the third the user presses Escape. (Escape comes after 20 ticks
    // without a report too, so that a run that never reports ends the test.)
    int ticksAfterReport = 0;
    int ticksWithoutReport = 0;
    bool closedByTheKey = false;
    const auto user = QObject::connect(progressWindow->doneTimer, &QTimer::timeout, [&] {
        if (CapturedBoxes().empty() ? ++ticksWithoutReport < 20 : ++ticksAfterReport < 3)
            return;
        QTest::keyClick(progressWindow, Qt::Key_Escape);
        closedByTheKey = progressWindow->GetModalResult() != platform::mrNone;
    });
    Show();
    QObject::disconnect(user);
    EXPECT_EQ(ticksAfterReport, 3); // still up, waiting for the user
    EXPECT_TRUE(closedByTheKey);    // closed with the key, not at a later tick
    EXPECT_EQ(progressWindow->titleLabel->Text(), "Installing");
    ASSERT_EQ(CapturedBoxes().size(), 1u);
    EXPECT_EQ(CapturedBoxes()[0].text, InstallerState.ArchivePath + " is not RAR archive");
    EXPECT_EQ(CapturedBoxes()[0].caption, "Error");
}

TEST_F(ProgressWindowTest, SecondInstallationInTheSameProcess) {
    Show();
    ASSERT_EQ(progressWindow->titleLabel->Text(), "Done!");
    fs::remove_all(destination.Path() / "a.txt");
    fs::remove_all(destination.Path() / "sub");
    std::string titleAtShow;
    QTimer::singleShot(0, [&] { titleAtShow = progressWindow->titleLabel->Text(); });
    const std::vector<Tick> ticks = Show();
    // The new run named the archive, so the title was reset to "Installing"
    // at the showing and the old "Done!" did not close the window early.
    EXPECT_EQ(titleAtShow, "Installing - (data.rar)");
    EXPECT_TRUE(ClosedByATickAfterDone(ticks));
    EXPECT_TRUE(Extracted("a.txt"));
    EXPECT_TRUE(Extracted("sub/b.txt"));
}

TEST_F(ProgressWindowTest, LayoutAndResetSurfaces) {
    EXPECT_EQ(progressWindow->size(), QSize(327, 107));
    EXPECT_EQ(progressWindow->Caption(), "Installing");
    EXPECT_EQ(progressWindow->abortButton->geometry(), QRect(274, 84, 30, 15));
    EXPECT_EQ(progressWindow->entryHeadingLabel->pos(), QPoint(11, 44));
    EXPECT_EQ(progressWindow->entryNameLabel->pos(), QPoint(69, 44));
    EXPECT_EQ(progressWindow->titleLabel->pos(), QPoint(8, 6));
    EXPECT_EQ(progressWindow->entryProgressBar->geometry(), QRect(10, 60, 305, 16));
    EXPECT_EQ(progressWindow->abortFlagButton->geometry(), QRect(152, 340, 75, 25));
    EXPECT_TRUE(progressWindow->abortFlagButton->isDefault());
    progressWindow->Show();
    MoveOver(progressWindow->panelPicture,
             QPoint(1, 1)); // the pointer may rest on "abort" from an earlier test
    for (QWidget *surface : std::initializer_list<QWidget *>{
             progressWindow->panelPicture, progressWindow->entryProgressBar,
             progressWindow->titleLabel, progressWindow->entryNameLabel,
             progressWindow->entryHeadingLabel}) {
        MoveOver(progressWindow->abortButton);
        EXPECT_EQ(progressWindow->abortButton->Colour(), ui::HoverColour);
        MoveOver(surface, QPoint(2, 2));
        EXPECT_EQ(progressWindow->abortButton->Colour(), ui::IdleColour);
    }
    progressWindow->hide();
}

// The run works on a thread of its own. A library that holds its first data
// block until the test lets it go stands for one busy with a long block
// (decompressing, or waiting for the disk) while the window must stay live.
namespace {

struct HeldLibrary {
    static inline extract::ProcessDataProc runCallback = nullptr;
    static inline std::atomic<bool> holding{false};
    static inline std::atomic<bool> released{false};
    static inline std::atomic<int> blocks{0};

    static int HoldFirstBlock(unsigned char *block, int size) {
        if (blocks++ == 0) {
            holding = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return runCallback(block, size);
    }
    static void SetProcessDataProc(extract::ArchiveHandle handle, extract::ProcessDataProc proc) {
        runCallback = proc;
        extract::UnrarLibrary().SetProcessDataProc(handle, HoldFirstBlock);
    }
    static const extract::ArchiveLibrary &Table() {
        static const extract::ArchiveLibrary table = [] {
            extract::ArchiveLibrary t = extract::UnrarLibrary();
            t.SetProcessDataProc = SetProcessDataProc;
            return t;
        }();
        holding = false;
        released = false;
        blocks = 0;
        return table;
    }
};

class HeldRunTest : public ProgressWindowTest {
  protected:
    void SetUp() override {
        ProgressWindowTest::SetUp();
        progressWindow->library = &HeldLibrary::Table();
    }
    void TearDown() override {
        HeldLibrary::released = true;
        progressWindow->library = &extract::UnrarLibrary();
        ProgressWindowTest::TearDown();
    }
    // Runs the action on this thread once the worker is held in the first block.
    static void WhenHeld(std::function<void()> action) {
        auto *poll = new QTimer(progressWindow);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [poll, action] {
            if (!HeldLibrary::holding)
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start();
    }
};

// Threads of this process running the extraction.
std::vector<int> WorkerThreadIds() {
    std::vector<int> ids;
    for (const auto &task : fs::directory_iterator("/proc/self/task"))
        if (ReadFile(task.path() / "comm") ==
            std::string(ui::ProgressRelay::WorkerThreadName) + "\n")
            ids.push_back(std::stoi(task.path().filename().string()));
    return ids;
}
int WorkerThreads() {
    return static_cast<int>(WorkerThreadIds().size());
}

} // namespace

TEST_F(HeldRunTest, AbortWhileTheLibraryIsBusyTakesEffectAtItsNextBlock) {
    int paintsWhileHeld = 0;
    bool flagWhileHeld = false;
    std::vector<int> workerNice;
    WhenHeld([&] {
        // The library's work yields to the window's.
        for (int id : WorkerThreadIds())
            workerNice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(id)));
        // The window answers the pointer and the key while the worker is held.
        MoveOver(progressWindow->panelPicture, QPoint(1, 1));
        const int before = progressWindow->abortButton->PaintCount();
        MoveOver(progressWindow->abortButton);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return progressWindow->abortButton->PaintCount() > before; }));
        paintsWhileHeld = progressWindow->abortButton->PaintCount() - before;
        QTest::keyClick(progressWindow, Qt::Key_Escape);
        flagWhileHeld = progressWindow->IsCancelRequested();
        HeldLibrary::released = true;
    });
    Show();
    EXPECT_GT(paintsWhileHeld, 0);
    EXPECT_TRUE(flagWhileHeld);
    EXPECT_EQ(workerNice, std::vector<int>{5});
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0); // the interface thread keeps its own
    EXPECT_EQ(progressWindow->abortButton->Colour(), ui::HoverColour);
    EXPECT_EQ(progressWindow->titleLabel->Text(), "Done!");
    // The held block was the first of a.txt: the run stopped there and the
    // library removed the partial file; nothing after it was written.
    EXPECT_EQ(HeldLibrary::blocks, 1);
    EXPECT_FALSE(Extracted("a.txt"));
    EXPECT_FALSE(Extracted("sub"));
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST_F(HeldRunTest, CloseRequestDuringTheRunIsDroppedAndTheTimerClosesAfterDone) {
    bool visibleAfterRequest = false;
    WhenHeld([&] {
        progressWindow->close(); // the window system's close request: no abort
        QTest::qWait(50);
        visibleAfterRequest = progressWindow->isVisible();
        HeldLibrary::released = true;
    });
    const std::vector<Tick> ticks = Show();
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_TRUE(ClosedByATickAfterDone(ticks));
    EXPECT_EQ(progressWindow->titleLabel->Text(), "Done!");
    EXPECT_TRUE(Extracted("a.txt"));
    EXPECT_TRUE(Extracted("sub/b.txt"));
}

TEST_F(ProgressWindowTest, ErrorBoxFromTheRunHoldsTheLibraryUntilDismissed) {
    // Two volumes, the second missing: the volume callback raises the box.
    source.Write("content/big.bin", std::string(300000, 'x'));
    ASSERT_TRUE(RunRar(source / "content", "a -m0 -v100k '" + source / "vol.rar" + "' big.bin"));
    InstallerState.ArchivePath = source.Str() + "/vol.part1.rar";
    fs::remove(source.Path() / "vol.part2.rar");
    std::vector<std::string> titlesWhileUp;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRecord &box) {
        CapturedBoxes().push_back(box);
        // The worker waits in the library's callback: nothing it does after
        // the box can reach the window while the box is up.
        QTest::qWait(100);
        titlesWhileUp.push_back(progressWindow->titleLabel->Text());
    });
    Show();
    // The library follows the missing volume with an open error of its own.
    ASSERT_EQ(CapturedBoxes().size(), 2u);
    EXPECT_EQ(CapturedBoxes()[0].text,
              "Can't find file " + source.Str() + "/vol.part2.rar.\rProcess stopped...");
    EXPECT_EQ(CapturedBoxes()[1].text, "Volume open error");
    EXPECT_EQ(titlesWhileUp, std::vector<std::string>(2, "Installing - (vol.part1.rar)"));
    EXPECT_EQ(progressWindow->titleLabel->Text(), "Done!"); // the run ended after OK
    EXPECT_FALSE(Extracted("big.bin"));
}

TEST_F(HeldRunTest, QuitDuringTheRunStopsItAndLeavesNoThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int workersDuringRun = 0;
            WhenHeld([&] {
                workersDuringRun = WorkerThreads();
                platform::Application::Instance()->Terminate();
                QTest::qWait(20);
                HeldLibrary::released = true;
            });
            Show();
            const bool stopped = !Extracted("a.txt") && !Extracted("sub");
            const int workersAfter = WorkerThreads();
            const int exitCode = platform::Application::Instance()->Run();
            std::fprintf(stderr, "workers: %d during the run, %d after; stopped %d; exit %d\n",
                         workersDuringRun, workersAfter, stopped, exitCode);
            // Ends without the clean-up of a process whose windows are still up.
            std::fflush(stderr);
            std::_Exit(workersDuringRun == 1 && workersAfter == 0 && stopped ? exitCode : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
