// The new folder window, reached the way a person reaches it: "install", then
// "makedir" in the folder selection window. Layout, its three ways out, "ok"
// with an empty name, Enter, and the label colours.
#include "WindowSet.h"
#include "config/InstallerState.h"
#include "platform/system/SystemServices.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"
#include "ui/FolderSelectionWindow.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/NewFolderWindow.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using config::InstallerState;
using namespace testsupport;
using ui::HoverColour;
using ui::IdleColour;
using ui::InitialGrey;
using ui::PressedColour;
namespace fs = std::filesystem;

namespace {

// Notes whether the new folder window was still up when the selection
// window became visible again.
class ShowProbe : public QObject {
  public:
    // Holds one entry per Show event of the filtered object, true when the new folder window was
    // visible at that moment.
    std::vector<bool> form5VisibleAtShow;

  protected:
    // It returns false, so the event still reaches the watched window.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            form5VisibleAtShow.push_back(newFolderWindow->isVisible());
        return false;
    }
};

class NewFolderWindowTest : public WindowSetTest {
  protected:
    // "New Game" is the proposed name the tests expect. Opening the temporary tree makes new
    // folders appear inside it.
    void SetUp() override {
        WindowSetTest::SetUp();
        InstallerState.DefaultFolderName = "New Game";
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(tree.Str()));
    }

    // "install" as far as the selection window, then "makedir" there; the
    // body runs while the new folder window is up and must close it. The
    // selection window is left with Escape afterwards.
    static void InNewFolderWindow(const std::function<void()> &body) {
        // This runs once ChooseDestination, called below, has the selection window up and waiting.
        QTimer::singleShot(0, [body] {
            QWindow *window = folderSelectionWindow->windowHandle();
            const QPoint point = folderSelectionWindow->makeDirButton->geometry().center();
            // This is queued before the press on makedir, so it runs inside the new folder
            // window's loop that the press opens.
            QTimer::singleShot(0, [body, window, point] {
                // The finger leaves "makedir" once this window is up.
                QTest::mouseRelease(window, Qt::LeftButton, {}, point);
                body();
                // If the body left the window open, it is closed here so the selection window and
                // the test can go on.
                if (newFolderWindow->InModalShowing() &&
                    newFolderWindow->GetModalResult() == platform::mrNone) {
                    ADD_FAILURE() << "the new folder window is still open";
                    newFolderWindow->Close();
                }
            });
            // mousePress returns only after the new folder window has closed. Escape then closes
            // the selection window, so ChooseDestination returns.
            QTest::mousePress(window, Qt::LeftButton, {}, point);
            EXPECT_TRUE(folderSelectionWindow->isVisible());
            QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape);
        });
        mainWindow->ChooseDestination();
    }

    // Real key presses; a character beyond ASCII comes as its key with its text.
    static void Type(const QString &name) {
        newFolderWindow->folderNameEdit->clear();
        for (const QChar c : name) {
            const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, newFolderWindow->folderNameEdit, key, QString(c),
                                Qt::NoModifier);
        }
    }

    // The temporary folder tree opened in the folder list, where made folders land.
    TempDir tree;
};

} // namespace

// In a fresh process: the window's first showing in this program.
TEST_F(NewFolderWindowTest, FirstShowingLayoutFocusAndInitialGrey) {
    testsupport::InFreshProcess([&] {
        InNewFolderWindow([] {
            EXPECT_EQ(newFolderWindow->size(), QSize(326, 120));
            // The window opens at a fixed offset of 145, 153 from the main window's corner.
            EXPECT_EQ(newFolderWindow->pos(),
                      QPoint(mainWindow->Left() + 145, mainWindow->Top() + 153));
            EXPECT_EQ(newFolderWindow->Caption(), "Form5");
            const struct {
                QWidget *widget;
                QRect geometry;
            } rows[] = {{newFolderWindow->cancelButton->Plate(), {254, 94, 69, 22}},
                        {newFolderWindow->titleStrip, {1, 1, 325, 25}},
                        {newFolderWindow->titleLabel, {8, 6, 98, 15}},
                        {newFolderWindow->okButton->Plate(), {3, 94, 69, 22}},
                        {newFolderWindow->okButton, {31, 97, 14, 15}},
                        {newFolderWindow->cancelButton, {270, 97, 38, 15}},
                        {newFolderWindow->folderNameEdit, {56, 48, 209, 21}}};
            for (const auto &row : rows)
                EXPECT_EQ(row.widget->geometry(), row.geometry);
            EXPECT_EQ(newFolderWindow->titleLabel->Text(), "Enter new name..");
            EXPECT_EQ(newFolderWindow->okButton->Colour(), InitialGrey);
            EXPECT_EQ(newFolderWindow->cancelButton->Colour(), InitialGrey);
            EXPECT_EQ(newFolderWindow->folderNameEdit->font().pixelSize(), 11);
            // The proposed name has the focus, selected, so typing replaces it.
            EXPECT_EQ(newFolderWindow->focusWidget(), newFolderWindow->folderNameEdit);
            EXPECT_EQ(newFolderWindow->folderNameEdit->text(), "New Game");
            EXPECT_EQ(newFolderWindow->folderNameEdit->selectedText(), "New Game");
            // The proposed name is selected, so the first typed key replaces it.
            QTest::keyClicks(newFolderWindow->folderNameEdit, "Mine");
            EXPECT_EQ(newFolderWindow->folderNameEdit->text(), "Mine");
            // Escape closes the window so the body ends with it shut.
            QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape);
        });
    });
}

TEST_F(NewFolderWindowTest, EachWayOutShowsTheSelectionWindowFirstAndHandsBackTheName) {
    const struct {
        const char *how;
        QString typed;
        std::function<void()> leave;
        std::string handedBack;
    } rows[] = {
        {"ok", "   ", [] { PressOn(newFolderWindow->okButton); }, "   "},
        {"ok, middle button", QString::fromUtf8("Spiele \xc3\xbc"),
         [] { PressOn(newFolderWindow->okButton, Qt::MiddleButton); }, "Spiele \xc3\xbc"},
        {"cancel, right button", "Name",
         [] { PressOn(newFolderWindow->cancelButton, Qt::RightButton); }, ""},
        {"Escape with Shift", "Name",
         [] {
             QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape, Qt::ShiftModifier);
         },
         ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(
            tree.Str())); // "ok" opened the folder it made
        // A fresh probe per row records only that row's showings.
        ShowProbe probe;
        folderSelectionWindow->installEventFilter(&probe);
        InNewFolderWindow([&] {
            Type(row.typed);
            row.leave();
            EXPECT_EQ(InstallerState.NewFolderName, row.handedBack);
        });
        folderSelectionWindow->removeEventFilter(&probe);
        // Shown by "install" first, then again while the new folder window is up.
        EXPECT_EQ(probe.form5VisibleAtShow, (std::vector<bool>{false, true}));
        EXPECT_FALSE(newFolderWindow->isVisible());
        // Only the rows that hand back a name should leave a directory of that name in the tree.
        if (!row.handedBack.empty()) {
            EXPECT_TRUE(fs::is_directory(tree.Path() / row.handedBack));
        }
    }
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST_F(NewFolderWindowTest, OkWithAnEmptyNameAndEnterDoNothing) {
    // An empty default makes the edit start empty.
    InstallerState.DefaultFolderName = "";
    InNewFolderWindow([] {
        EXPECT_EQ(newFolderWindow->folderNameEdit->text(), "");
        MoveOver(newFolderWindow->okButton);
        int tickReads = 0;
        // Counting reads shows whether the press paused, since a pause reads the tick source.
        platform::SetTickSource(
            [&tickReads] { return static_cast<std::uint32_t>(++tickReads * 1000); });
        PressOn(newFolderWindow->okButton);
        EXPECT_EQ(tickReads, 0); // no pause
        EXPECT_EQ(newFolderWindow->okButton->Colour(), HoverColour);
        EXPECT_TRUE(newFolderWindow->isVisible());
        EXPECT_EQ(newFolderWindow->GetModalResult(), platform::mrNone);

        Type("typed");
        // Neither Return nor Enter closes the window or hands back a name.
        QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Return);
        QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Enter);
        EXPECT_EQ(newFolderWindow->GetModalResult(), platform::mrNone);
        EXPECT_EQ(InstallerState.NewFolderName, "");
        // tickReads ends with this body, so the source is replaced before the cancel press reads
        // ticks again.
        platform::SetTickSource({});
        PressOn(newFolderWindow->cancelButton);
    });
    // Since neither "ok" nor Enter accepted the typed name, no folder was made.
    EXPECT_FALSE(fs::exists(tree.Path() / "typed"));
}

TEST_F(NewFolderWindowTest, ProposedNameComesBackAtEveryShowing) {
    InNewFolderWindow([] {
        Type("Something else");
        // The name typed here must not carry over to the next showing.
        QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape);
    });
    InNewFolderWindow([] {
        EXPECT_EQ(newFolderWindow->folderNameEdit->text(), "New Game");
        QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape);
    });
}

TEST_F(NewFolderWindowTest, HoverResetAndAPressedColourThatOutlivesTheShowing) {
    InNewFolderWindow([] {
        // The title strip at (250, 12), beside its caption, is the one surface here that resets
        // nothing.
        const ResetSurface surfaces[] = {
            {"background", newFolderWindow, {5, 60}, true},
            {"cancel plate", newFolderWindow->cancelButton->Plate(), {4, 4}, true},
            {"ok plate", newFolderWindow->okButton->Plate(), {4, 4}, true},
            {"title caption", newFolderWindow->titleLabel, {-1, -1}, true},
            {"edit", newFolderWindow->folderNameEdit, {-1, -1}, true},
            {"title strip beside the caption", newFolderWindow->titleStrip, {250, 12}, false},
        };
        // Each button keeps a colour of its own where nothing resets it.
        for (const ResetSurface &surface : surfaces) {
            SCOPED_TRACE(surface.name);
            // Both buttons are set before each move, each to a different colour, so each surface
            // is judged from a known start.
            newFolderWindow->okButton->SetColour(HoverColour);
            newFolderWindow->cancelButton->SetColour(PressedColour);
            MoveOver(surface.widget, surface.at);
            EXPECT_EQ(newFolderWindow->okButton->Colour(),
                      surface.resets ? IdleColour : HoverColour);
            EXPECT_EQ(newFolderWindow->cancelButton->Colour(),
                      surface.resets ? IdleColour : PressedColour);
        }
        // Hovering "ok" leaves cancel's pressed colour alone.
        MoveOver(newFolderWindow->okButton);
        EXPECT_EQ(newFolderWindow->okButton->Colour(), HoverColour);
        EXPECT_EQ(newFolderWindow->cancelButton->Colour(), PressedColour);
        MoveOver(newFolderWindow->cancelButton);
        EXPECT_EQ(newFolderWindow->okButton->Colour(), HoverColour);
        EXPECT_EQ(newFolderWindow->cancelButton->Colour(), HoverColour);
        // The press closes the window with cancel still in PressedColour.
        PressOn(newFolderWindow->cancelButton);
    });
    InNewFolderWindow([] {
        // The colour is kept across showings until a reset surface clears it.
        EXPECT_EQ(newFolderWindow->cancelButton->Colour(), PressedColour);
        MoveOver(newFolderWindow->folderNameEdit);
        EXPECT_EQ(newFolderWindow->cancelButton->Colour(), IdleColour);
        QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape);
    });
}
