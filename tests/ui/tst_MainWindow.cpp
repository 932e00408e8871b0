// The main window: geometry, label-button colours, the press sequence, Pause
// and the "install" checks.
#include "WindowSet.h"
#include "config/InstallerState.h"
#include "platform/system/SystemServices.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"
#include "ui/CreditsWindow.h"
#include "ui/FolderSelectionWindow.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>

using config::InstallerState;
using namespace testsupport;
using ui::HoverColour;
using ui::IdleColour;
using ui::InitialGrey;
using ui::PressedColour;

namespace {

// Each test here uses the shared windows of WindowSetTest and reaches the main window through
// mainWindow.
class MainWindowTest : public WindowSetTest {
  protected:
    // Returns the four label buttons in screen order from left to right. Their x positions are
    // 144, 249, 347 and 446, as the geometry test checks.
    std::vector<platform::Label *> Buttons() const {
        return {mainWindow->installButton, mainWindow->nfoButton, mainWindow->dizButton,
                mainWindow->quitButton};
    }
};

} // namespace

// In a fresh process: the very first colour is the initial grey, not IdleColour.
TEST_F(MainWindowTest, GeometryAndInitialColours) {
    testsupport::InFreshProcess([&] {
        EXPECT_EQ(mainWindow->size(), QSize(511, 462));
        EXPECT_EQ(mainWindow->Caption(), "QVX-Installer");
        EXPECT_EQ(mainWindow->windowTitle(), "QVX-Installer v1.0");
        // The picture is one pixel wider and taller than the 511 by 462 window, so it covers the
        // whole client area.
        EXPECT_EQ(mainWindow->backgroundPicture->geometry(), QRect(0, 0, 512, 463));
        const struct {
            platform::Label *label;
            QRect geometry;
            const char *caption;
        } rows[] = {{mainWindow->installButton, {144, 435, 34, 15}, "install"},
                    {mainWindow->nfoButton, {249, 435, 21, 15}, ".nfo"},
                    {mainWindow->dizButton, {347, 435, 19, 15}, ".diz"},
                    {mainWindow->quitButton, {446, 435, 21, 15}, "quit"}};
        // Each row checks the button's geometry, its text, its colour before any hover, and its
        // font. The width check lets the caption run one pixel past the width the row reserves.
        for (const auto &row : rows) {
            SCOPED_TRACE(row.caption);
            EXPECT_EQ(row.label->geometry(), row.geometry);
            EXPECT_EQ(row.label->Text(), row.caption);
            EXPECT_EQ(row.label->Colour(), InitialGrey);
            EXPECT_EQ(row.label->font().family(), "Liberation Sans");
            EXPECT_TRUE(row.label->font().bold());
            EXPECT_EQ(row.label->font().pixelSize(), 12);
            // The caption fits the width the window reserves for it.
            EXPECT_LE(QFontMetrics(row.label->font()).horizontalAdvance(row.caption),
                      row.geometry.width() + 1);
        }
        // The two title lines share x 115 and sit 12 pixels apart. Only the main line is bold.
        EXPECT_EQ(mainWindow->mainTitleLabel->pos(), QPoint(115, 6));
        EXPECT_EQ(mainWindow->subTitleLabel->pos(), QPoint(115, 18));
        EXPECT_TRUE(mainWindow->mainTitleLabel->font().bold());
        EXPECT_FALSE(mainWindow->subTitleLabel->font().bold());
        EXPECT_EQ(mainWindow->mainTitleLabel->font().pixelSize(), 11);
    });
}

TEST_F(MainWindowTest, HoverResetAndTitleLinesThatChangeNothing) {
    // Crossing the background picture first puts all four buttons in IdleColour, whatever the
    // pointer touched before.
    MoveOver(mainWindow->backgroundPicture, QPoint(300, 200));
    for (platform::Label *button : Buttons())
        EXPECT_EQ(button->Colour(), IdleColour);
    // Two buttons reached without crossing the picture both stay pink.
    MoveOver(mainWindow->installButton);
    // Hovering only sets the button under the pointer. Install keeps HoverColour because nothing
    // on the way to .diz reset it.
    MoveOver(mainWindow->dizButton);
    EXPECT_EQ(mainWindow->installButton->Colour(), HoverColour);
    EXPECT_EQ(mainWindow->dizButton->Colour(), HoverColour);
    EXPECT_EQ(mainWindow->nfoButton->Colour(), IdleColour);
    // A title line swallows the movement: nothing changes.
    mainWindow->SetTitleMain("Some Title");
    MoveOver(mainWindow->mainTitleLabel);
    EXPECT_EQ(mainWindow->installButton->Colour(), HoverColour);
    // Back on the picture, every button returns to IdleColour at once.
    MoveOver(mainWindow->backgroundPicture, QPoint(20, 300));
    EXPECT_EQ(mainWindow->dizButton->Colour(), IdleColour);
}

TEST_F(MainWindowTest, SettingTheSameColourDoesNotRepaint) {
    MoveOver(mainWindow->backgroundPicture, QPoint(300, 200));
    QCoreApplication::processEvents();
    const int before = mainWindow->nfoButton->PaintCount();
    // Each of the five moves asks for IdleColour again. An unchanged PaintCount shows that setting
    // the same colour schedules no paint.
    for (int i = 0; i < 5; ++i)
        MoveOver(mainWindow->backgroundPicture, QPoint(300 + i, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow->nfoButton->PaintCount(), before);
    // A real change to HoverColour does raise the count, so the unchanged count above is not just
    // a dead counter.
    MoveOver(mainWindow->nfoButton);
    QCoreApplication::processEvents();
    EXPECT_GT(mainWindow->nfoButton->PaintCount(), before);
}

TEST_F(MainWindowTest, AnyButtonPressesWithSynchronousRepaintAndPause) {
    // ".nfo" with no file at NfoPath: only the press feedback happens.
    InstallerState.NfoPath = "/nonexistent/qvx.nfo";
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // Each press starts from IdleColour, so a changed PaintCount can only come from the press.
        MoveOver(mainWindow->backgroundPicture, QPoint(300, 200));
        const int paints = mainWindow->nfoButton->PaintCount();
        QElapsedTimer clock;
        clock.start();
        PressOn(mainWindow->nfoButton, button);
        EXPECT_GE(clock.elapsed(), 99); // whole ticks of the millisecond counter
        EXPECT_EQ(mainWindow->nfoButton->Colour(), PressedColour);
        // Painted before the pause, without the event loop's help.
        EXPECT_GT(mainWindow->nfoButton->PaintCount(), paints);
    }
    // A missing .nfo file raises no message box.
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST_F(MainWindowTest, PauseOnTheTickCounterIncludingTheSignedWrap) {
    struct Row {
        std::uint32_t start;
        std::int32_t milliseconds;
        int readingsUntilDone; // reads after the start reading
    };
    const Row rows[] = {
        {1000, 100, 100},       // ends at start + 100
        {1000, 0, 1},           // Pause(0) returns at once
        {0x7FFFFFF0u, 100, 1},  // end passes 2^31 - 1: signed compare ends at once
        {0xFFFFFFF0u, 100, 100} // unsigned wrap of the counter itself: a normal wait
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.start);
        // The first reading returns the start value, and each later reading returns one more. Take
        // start 1000 and 100 ms: readings 1001 to 1100 take 100 reads. For 0xFFFFFFF0 the start
        // read as signed is -16 and the end is 84, so -15 to 84 is again 100 reads.
        std::uint32_t now = row.start;
        int reads = -1;
        platform::SetTickSource([&] {
            ++reads;
            return reads == 0 ? now : ++now;
        });
        mainWindow->Pause(row.milliseconds);
        EXPECT_EQ(reads, row.readingsUntilDone);
    }
}

TEST_F(MainWindowTest, InstallChecksArchiveThenFolderAfterTheSelection) {
    testsupport::TempDir dir;
    // The rows check a missing archive, then an existing archive with a missing folder, then a
    // folder given as the archive. Messages break their lines with \r.
    const struct {
        std::string archive, chosen, message;
    } rows[] = {
        {"/nonexistent/data.rar", "/nonexistent/dir",
         "Can't find file to extract.\rProcess stopped..."},
        {dir.Write("data.rar", "x"), "/nonexistent/dir",
         "Can't find directory to extract.\rProcess stopped..."},
        {dir.Str(), dir.Str(),
         "Can't find file to extract.\rProcess stopped..."}, // a folder is no file
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        CaptureBoxes();
        InstallerState.ArchivePath = row.archive;
        // The selection window hands back a folder as "ok" would.
        QTimer::singleShot(20, [&] {
            InstallerState.ChosenFolder = row.chosen;
            folderSelectionWindow->Close();
        });
        PressOn(mainWindow->installButton);
        // The chosen folder becomes the destination before either check fails.
        EXPECT_EQ(InstallerState.DestinationFolder, row.chosen);
        ASSERT_EQ(CapturedBoxes().size(), 1u);
        EXPECT_EQ(CapturedBoxes()[0].text, row.message);
        EXPECT_EQ(CapturedBoxes()[0].caption, "Error");
        // Both checks come before the run, so the progress window never shows.
        EXPECT_FALSE(progressWindow->isVisible());
    }
}

TEST_F(MainWindowTest, CancelledSelectionStopsSilently) {
    // A non-empty value is set first, so the test shows that a cancelled selection clears the
    // destination rather than leaving it.
    InstallerState.DestinationFolder = "/previous";
    QTimer::singleShot(20, [] { folderSelectionWindow->Close(); });
    PressOn(mainWindow->installButton);
    EXPECT_EQ(InstallerState.DestinationFolder, "");
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST_F(MainWindowTest, InstallResetsBarAndAbortFlagThenShowsCreditsWhateverTheOutcome) {
    testsupport::TempDir dir;
    dir.Write("content/a.txt", "alpha");
    // This builds a real archive holding a.txt, which the first run must extract into target.
    ASSERT_TRUE(RunRar(dir / "content", "a '" + dir / "data.rar" + "' a.txt"));
    InstallerState.ArchivePath = dir.Str() + "/data.rar";
    const std::string target = dir.Str() + "/target";
    std::filesystem::create_directory(target);

    // Left over from an earlier, aborted installation.
    progressWindow->entryProgressBar->SetPosition(77);
    progressWindow->SetCancelRequested(1);
    int barAtRun = -1;
    bool abortAtRun = true;
    bool creditsShown = false;
    QTimer::singleShot(20, [&] {
        InstallerState.ChosenFolder = target;
        folderSelectionWindow->Close();
        // Fires at the run's start.
        QTimer::singleShot(0, [&] {
            barAtRun = progressWindow->entryProgressBar->Position();
            abortAtRun = progressWindow->IsCancelRequested();
        });
    });
    // The poller closes the credits window once it appears, so PressOn can return, and records
    // that it was shown.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (creditsWindow->isVisible()) {
            creditsShown = true;
            creditsWindow->Close();
        }
    });
    closer.start(20);
    PressOn(mainWindow->installButton);
    EXPECT_EQ(barAtRun, 0);
    EXPECT_FALSE(abortAtRun);
    EXPECT_TRUE(creditsShown);
    EXPECT_EQ(ReadFile(target + "/a.txt"), "alpha");
    // The same after a failed open: the credits still follow.
    InstallerState.ArchivePath = dir.Write("bad.rar", "not an archive");
    creditsShown = false;
    QTimer::singleShot(20, [&] {
        InstallerState.ChosenFolder = target;
        folderSelectionWindow->Close();
    });
    // The window waits for the user after the failure; a close made while the
    // run is still reporting is dropped, so the user closes until it goes.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
        if (progressWindow->isVisible() && !CapturedBoxes().empty())
            progressWindow->Close();
    });
    user.start(50);
    PressOn(mainWindow->installButton);
    EXPECT_TRUE(creditsShown);
    ASSERT_EQ(CapturedBoxes().size(), 1u);
    // The error text is the archive path followed by a fixed phrase.
    EXPECT_EQ(CapturedBoxes()[0].text, InstallerState.ArchivePath + " is not RAR archive");
}

TEST_F(MainWindowTest, DestinationShortOfRoomIsRefusedBeforeTheRun) {
    testsupport::TempDir dir;
    dir.Write("content/a.bin", std::string(300000, 'a'));
    // -m0 stores the file uncompressed, so the archive needs about 300000 bytes. That is far more
    // than the 100 KB tmpfs holds.
    ASSERT_TRUE(RunRar(dir / "content", "a -m0 '" + dir / "data.rar" + "' a.bin"));
    InstallerState.ArchivePath = dir.Str() + "/data.rar";
    const std::string target = dir.Str() + "/target";
    std::filesystem::create_directory(target);
    // Mounting needs privileges. Without them the test is skipped rather than failed.
    if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=100k") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    bool runShown = false;
    QTimer::singleShot(20, [&] {
        InstallerState.ChosenFolder = target;
        folderSelectionWindow->Close();
    });
    // Polling every 5 ms catches either window if it shows even briefly.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        runShown = runShown || progressWindow->isVisible() || creditsWindow->isVisible();
    });
    watcher.start(5);
    PressOn(mainWindow->installButton);
    // Emptiness is read before unmounting. After the unmount, target is the underlying directory,
    // which is empty anyway.
    const bool empty = std::filesystem::is_empty(target);
    // MNT_DETACH unmounts even if something still holds the mount.
    umount2(target.c_str(), MNT_DETACH);
    ASSERT_EQ(CapturedBoxes().size(), 1u);
    EXPECT_EQ(CapturedBoxes()[0].caption, "Warning");
    EXPECT_EQ(CapturedBoxes()[0].text, "Not enough room in " + target +
                                           ": the installation needs 296.0 KB, and 100.0 KB is "
                                           "free.");
    EXPECT_FALSE(runShown);
    EXPECT_TRUE(empty);
}
