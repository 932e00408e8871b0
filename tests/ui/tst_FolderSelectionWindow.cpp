// The folder selection window: layout, "ok", "cancel", Escape and other
// closes, "makedir" with its successes and failures, and the label colours.
#include "WindowSet.h"
#include "config/InstallerState.h"
#include "platform/FolderList.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"
#include "ui/Artwork.h"
#include "ui/FolderSelectionWindow.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/NewFolderWindow.h"

#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using config::InstallerState;
using namespace testsupport;
using ui::HoverColour;
using ui::IdleColour;
using ui::InitialGrey;
using ui::PressedColour;
namespace fs = std::filesystem;

namespace {

// Adds a temporary folder tree to the shared window set. Each test starts with the selection list
// open at a fresh folder that holds three sub-folders. The helpers drive the modal windows by
// queuing their bodies on timers.
class FolderSelectionWindowTest : public WindowSetTest {
  protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        // MakeDir checks that the new folder window opens with this name already filled in.
        InstallerState.DefaultFolderName = "New Game";
        // These give the list items below the current folder. "sub" is also the existing parent
        // for the two-level name in the makedir test.
        for (const char *name : {"beta", "Alpha", "sub"})
            fs::create_directory(tree.Path() / name);
        // A fatal failure here stops the test body from running on a list that was not opened.
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(tree.Str()));
    }

    // Shows the selection window the way "install" does and runs the body
    // while it is up; the body must close it. Answers what ChooseDestination
    // answers.
    static bool Choose(const std::function<void()> &body) {
        // The body is queued before the call because ChooseDestination does not return until the
        // window is closed, so the zero timer fires inside that showing.
        QTimer::singleShot(0, [body] {
            body();
            // If the body left the window up, it is closed here so that ChooseDestination returns
            // and the test goes on instead of hanging.
            if (folderSelectionWindow->InModalShowing() &&
                folderSelectionWindow->GetModalResult() == platform::mrNone) {
                ADD_FAILURE() << "the selection window is still open";
                folderSelectionWindow->Close();
            }
        });
        return mainWindow->ChooseDestination();
    }

    // Presses "makedir" and runs the body while the new folder window is up;
    // the body must close it. The button is let go once that window is up, as
    // a person's finger would, so that presses there are not taken for a
    // second button on the hidden "makedir".
    static void MakeDir(const std::function<void()> &body) {
        // The handle and the point are taken now, while the selection window is still shown. The
        // queued body runs after the new folder window has hidden it.
        QWindow *window = folderSelectionWindow->windowHandle();
        const QPoint point = folderSelectionWindow->makeDirButton->geometry().center();
        QTimer::singleShot(0, [body, window, point] {
            QTest::mouseRelease(window, Qt::LeftButton, {}, point);
            EXPECT_FALSE(folderSelectionWindow->isVisible());
            EXPECT_EQ(newFolderWindow->folderNameEdit->text(), "New Game");
            body();
            // As in Choose, a window left open is closed so that the press below can return.
            if (newFolderWindow->InModalShowing() &&
                newFolderWindow->GetModalResult() == platform::mrNone) {
                ADD_FAILURE() << "the new folder window is still open";
                newFolderWindow->Close();
            }
        });
        // This press opens the new folder window and returns only after the body has closed it, so
        // the checks that follow MakeDir see its outcome.
        QTest::mousePress(window, Qt::LeftButton, {}, point);
    }

    static void Type(const std::string &name) {
        // Cleared first so that the pre-filled default name is replaced, not added to.
        newFolderWindow->folderNameEdit->clear();
        QTest::keyClicks(newFolderWindow->folderNameEdit, QString::fromStdString(name));
    }

    // The full paths of the list's items in display order, used to tell whether the list changed.
    static std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int row = 0; row < folderSelectionWindow->folderList->count(); ++row)
            items.push_back(
                platform::FolderList::ItemPath(folderSelectionWindow->folderList->item(row)));
        return items;
    }

    // The three label buttons whose colours the hover tests set and check.
    static std::vector<platform::Label *> Buttons() {
        return {folderSelectionWindow->okButton, folderSelectionWindow->cancelButton,
                folderSelectionWindow->makeDirButton};
    }

    // A new temporary folder for each test; SetUp opens its path in the list.
    TempDir tree;
};

} // namespace

// In a fresh process: the window's first showing in this program.
TEST_F(FolderSelectionWindowTest, FirstShowingLayoutFocusAndInitialGrey) {
    testsupport::InFreshProcess([&] {
        Choose([] {
            EXPECT_EQ(folderSelectionWindow->size(), QSize(326, 300));
            // Placed at a fixed offset from the main window's top-left corner.
            EXPECT_EQ(folderSelectionWindow->pos(),
                      QPoint(mainWindow->Left() + 145, mainWindow->Top() + 93));
            EXPECT_EQ(folderSelectionWindow->Caption(), "Select installation directory..");
            EXPECT_EQ(folderSelectionWindow->windowFlags() & Qt::FramelessWindowHint,
                      Qt::FramelessWindowHint);
            const struct {
                QWidget *widget;
                QRect geometry;
            } rows[] = {{folderSelectionWindow->titleStrip, {1, 1, 325, 25}},
                        {folderSelectionWindow->okButton->Plate(), {3, 274, 69, 22}},
                        {folderSelectionWindow->makeDirButton->Plate(), {77, 274, 69, 22}},
                        {folderSelectionWindow->cancelButton->Plate(), {254, 274, 69, 22}},
                        {folderSelectionWindow->titleLabel, {8, 6, 96, 15}},
                        {folderSelectionWindow->okButton, {31, 277, 14, 15}},
                        {folderSelectionWindow->makeDirButton, {89, 277, 47, 15}},
                        {folderSelectionWindow->cancelButton, {270, 277, 38, 15}},
                        {folderSelectionWindow->driveBox, {16, 40, 293, 19}},
                        {folderSelectionWindow->folderList, {16, 64, 293, 193}}};
            for (const auto &row : rows)
                EXPECT_EQ(row.widget->geometry(), row.geometry)
                    << row.widget->metaObject()->className();
            EXPECT_EQ(folderSelectionWindow->titleLabel->Text(), "Select directory..");
            EXPECT_EQ(folderSelectionWindow->okButton->Text(), "ok");
            EXPECT_EQ(folderSelectionWindow->makeDirButton->Text(), "makedir");
            EXPECT_EQ(folderSelectionWindow->cancelButton->Text(), "cancel");
            for (platform::Label *button : Buttons())
                EXPECT_EQ(button->Colour(), InitialGrey);
            // Focus starts in the drive box, and the focus chain leads on from it to the folder
            // list.
            EXPECT_EQ(folderSelectionWindow->focusWidget(), folderSelectionWindow->driveBox);
            EXPECT_EQ(folderSelectionWindow->driveBox->nextInFocusChain(),
                      folderSelectionWindow->folderList);
            // The same point (5, 150) is used as the background reset surface in the hover test.
            EXPECT_EQ(folderSelectionWindow->grab().toImage().pixelColor(5, 150),
                      QColor(Qt::black));
            // Escape closes the window so that Choose's body leaves nothing open. Choose's answer
            // does not matter here.
            QTest::keyClick(folderSelectionWindow->driveBox, Qt::Key_Escape);
        });
    });
}

TEST_F(FolderSelectionWindowTest, OkChoosesTheOpenedFolderNotTheHighlightedOne) {
    const struct {
        std::string opened;
        Qt::MouseButton button;
    } rows[] = {{"/", Qt::MiddleButton},
                {tree.Str() + "/beta", Qt::RightButton},
                {tree.Str(), Qt::LeftButton}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.opened);
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(row.opened));
        InstallerState.ChosenFolder = "stale";
        // The assertion inside the body shows that showing the window empties ChosenFolder before
        // anything is pressed.
        EXPECT_TRUE(Choose([&] {
            EXPECT_EQ(InstallerState.ChosenFolder, "");
            // Highlight the last item (a sub-folder, where there is one).
            auto *list = folderSelectionWindow->folderList;
            // Clicking an item only highlights it. The checks below show that ok still takes the
            // folder that is open.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(list->count() - 1)).center());
            PressOn(folderSelectionWindow->okButton, row.button);
        }));
        EXPECT_EQ(InstallerState.ChosenFolder, row.opened);
        EXPECT_EQ(InstallerState.DestinationFolder, row.opened);
        // ok keeps the pressed colour after the window has closed.
        EXPECT_EQ(folderSelectionWindow->okButton->Colour(), PressedColour);
    }
}

TEST_F(FolderSelectionWindowTest, EveryOtherCloseLeavesChosenFolderEmpty) {
    const struct {
        const char *how;
        std::function<void()> close;
    } rows[] = {
        {"cancel, right button",
         [] { PressOn(folderSelectionWindow->cancelButton, Qt::RightButton); }},
        {"cancel, middle button",
         [] { PressOn(folderSelectionWindow->cancelButton, Qt::MiddleButton); }},
        {"Escape with Shift",
         [] {
             // Escape reaches the window from the focused list even while Shift is held.
             QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape, Qt::ShiftModifier);
         }},
        {"window system's close", [] { folderSelectionWindow->close(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        InstallerState.ChosenFolder = "stale";
        // Choose answers false for every one of these ways out.
        EXPECT_FALSE(Choose([&] {
            EXPECT_EQ(InstallerState.ChosenFolder, "");
            row.close();
        }));
        EXPECT_EQ(InstallerState.ChosenFolder, "");
        EXPECT_FALSE(folderSelectionWindow->isVisible());
    }
}

TEST_F(FolderSelectionWindowTest, MakedirCreatesOneLevelBelowTheCurrentFolderAndOpensIt) {
    const struct {
        std::string typed;
        std::string created;
    } rows[] = {
        {"Games", tree.Str() + "/Games"},
        {"sub/Deep Er", tree.Str() + "/sub/Deep Er"}, // parents exist: only the last level is made
        {"  spaced ", tree.Str() + "/  spaced "},     // exactly as typed
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        // Reopened for each row because the row before it left its new folder open.
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(tree.Str()));
        EXPECT_TRUE(Choose([&] {
            MakeDir([&] {
                Type(row.typed);
                PressOn(newFolderWindow->okButton);
            });
            // Once the new folder window closes, the selection window is back and still waiting,
            // so ok can be pressed in it.
            EXPECT_TRUE(folderSelectionWindow->isVisible());
            EXPECT_TRUE(fs::is_directory(row.created));
            // The new folder is open and highlighted, last in the list: no sub-folders.
            EXPECT_EQ(folderSelectionWindow->folderList->CurrentFolder(), row.created);
            EXPECT_EQ(Items().back(), row.created);
            EXPECT_EQ(folderSelectionWindow->folderList->currentRow(),
                      folderSelectionWindow->folderList->count() - 1);
            EXPECT_EQ(InstallerState.ChosenFolder, "");
            PressOn(folderSelectionWindow->okButton);
        }));
        EXPECT_EQ(InstallerState.ChosenFolder, row.created);
        // A successful makedir shows no message box.
        EXPECT_TRUE(CapturedBoxes().empty());
    }
    // The next showing keeps the folder made there.
    EXPECT_FALSE(Choose([&] {
        EXPECT_EQ(folderSelectionWindow->folderList->CurrentFolder(), tree.Str() + "/  spaced ");
        QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape);
    }));
}

TEST_F(FolderSelectionWindowTest, MakedirAtTheRootAddsNoSecondSeparator) {
    // The test must create a folder directly under /, so it is skipped where that is not allowed.
    if (access("/", W_OK) != 0)
        GTEST_SKIP() << "needs write access to /";
    // The process id keeps the name apart from other runs going at the same time.
    const std::string name = "qvx-folder-selection-test-" + std::to_string(getpid());
    // Removes the folder when the test ends, whether or not checks failed. rmdir removes it only
    // if it is empty.
    struct Removed {
        std::string path;
        ~Removed() { rmdir(path.c_str()); }
    } removed{"/" + name};
    // A folder already there would make the creation fail, and the test would then remove it.
    ASSERT_FALSE(fs::exists(removed.path));
    ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder("/"));
    EXPECT_TRUE(Choose([&] {
        MakeDir([&] {
            Type(name);
            PressOn(newFolderWindow->okButton);
        });
        PressOn(folderSelectionWindow->okButton);
    }));
    // With "/" open, the result is "/" followed by the name, with no doubled slash.
    EXPECT_EQ(InstallerState.ChosenFolder, "/" + name);
    EXPECT_TRUE(fs::is_directory("/" + name));
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST_F(FolderSelectionWindowTest, MakedirThatFailsWarnsAndLeavesTheList) {
    // A plain file, so that a name matching it cannot become a folder.
    tree.Write("file.txt", "x");
    // Three ways to fail: an existing folder, an existing file, and a name whose parent is
    // missing, since only one level is made.
    const char *names[] = {"beta", "file.txt", "missing/level"};
    for (const char *typed : names) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(folderSelectionWindow->folderList->OpenFolder(tree.Str()));
        // Captured again for each row so that the box count belongs to this row alone.
        CaptureBoxes();
        const std::vector<std::string> before = Items();
        // Choose answers false because the window is left with Escape after the warning.
        EXPECT_FALSE(Choose([&] {
            MakeDir([&] {
                Type(typed);
                PressOn(newFolderWindow->okButton);
            });
            EXPECT_TRUE(folderSelectionWindow->isVisible());
            QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape);
        }));
        // Each failed attempt gives exactly one warning.
        ASSERT_EQ(CapturedBoxes().size(), 1u);
        const platform::MessageBoxRecord &box = CapturedBoxes()[0];
        EXPECT_EQ(box.text, "Cannot create directory");
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_EQ(box.icon, platform::BoxIcon::Warning);
        EXPECT_EQ(box.button, "OK");
        EXPECT_EQ(folderSelectionWindow->folderList->CurrentFolder(), tree.Str());
        EXPECT_EQ(Items(), before);
        // The missing parent is not created either.
        EXPECT_FALSE(fs::exists(tree.Path() / "missing"));
    }
}

TEST_F(FolderSelectionWindowTest, MakedirLeftWithoutANameCreatesNothing) {
    const struct {
        const char *how;
        std::function<void()> leave;
    } rows[] = {
        {"cancel", [] { PressOn(newFolderWindow->cancelButton, Qt::MiddleButton); }},
        {"Escape", [] { QTest::keyClick(newFolderWindow->folderNameEdit, Qt::Key_Escape); }},
        {"window system's close", [] { newFolderWindow->close(); }},
        {"Close from elsewhere", [] { newFolderWindow->Close(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        const std::vector<std::string> before = Items();
        EXPECT_FALSE(Choose([&] {
            MakeDir([&] {
                Type("Unwanted");
                row.leave();
            });
            // However the new folder window is left, the selection window comes back visible and
            // enabled.
            EXPECT_TRUE(folderSelectionWindow->isVisible());
            EXPECT_TRUE(folderSelectionWindow->isEnabled());
            // NewFolderName stays empty in each case, so nothing is taken as a name.
            EXPECT_EQ(InstallerState.NewFolderName, "");
            QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape);
        }));
        EXPECT_FALSE(fs::exists(tree.Path() / "Unwanted"));
        EXPECT_EQ(Items(), before);
        EXPECT_TRUE(CapturedBoxes().empty());
        EXPECT_FALSE(newFolderWindow->isVisible());
    }
}

TEST_F(FolderSelectionWindowTest, HoverResetAndSurfacesThatChangeNothing) {
    Choose([] {
        // On each plate, (4, 4) lies outside the label. For example, the ok label starts 28 pixels
        // right and 3 down from its plate's corner (31 - 3, 277 - 274).
        ExpectResetsOn(
            {
                {"background", folderSelectionWindow, {5, 150}, true},
                {"cancel plate", folderSelectionWindow->cancelButton->Plate(), {4, 4}, true},
                {"makedir plate", folderSelectionWindow->makeDirButton->Plate(), {4, 4}, true},
                {"ok plate", folderSelectionWindow->okButton->Plate(), {4, 4}, true},
                {"folder list", folderSelectionWindow->folderList->viewport(), {40, 40}, true},
                {"title strip", folderSelectionWindow->titleStrip, {250, 12}, false},
                {"title caption", folderSelectionWindow->titleLabel, {-1, -1}, false},
                {"drive box", folderSelectionWindow->driveBox, {-1, -1}, false},
            },
            Buttons());
        // A label takes the hover colour alone and keeps it until a reset surface.
        MoveOver(folderSelectionWindow, QPoint(5, 150));
        // After the background reset, hovering makedir and then ok leaves both in the hover
        // colour. The drive box, which resets nothing, keeps them that way.
        MoveOver(folderSelectionWindow->makeDirButton);
        MoveOver(folderSelectionWindow->okButton);
        MoveOver(folderSelectionWindow->driveBox);
        EXPECT_EQ(folderSelectionWindow->makeDirButton->Colour(), HoverColour);
        EXPECT_EQ(folderSelectionWindow->okButton->Colour(), HoverColour);
        EXPECT_EQ(folderSelectionWindow->cancelButton->Colour(), IdleColour);
        MoveOver(folderSelectionWindow->cancelButton);
        EXPECT_EQ(folderSelectionWindow->cancelButton->Colour(), HoverColour);
        QTest::keyClick(folderSelectionWindow->folderList, Qt::Key_Escape);
    });
}

// The three kinds of folder item are told apart by their pictures: a good
// share of their pixels differ, and their backgrounds let the list show
// through.
TEST_F(FolderSelectionWindowTest, FolderIconsAreThreeSkinPicturesOnATransparentGround) {
    // Converted to one format so that pixel reads and image equality compare like with like.
    const auto image = [](const QPixmap &pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage icons[] = {image(ui::FolderClosedIcon()), image(ui::FolderOpenIcon()),
                            image(ui::FolderCurrentIcon())};
    for (const QImage &icon : icons) {
        ASSERT_EQ(icon.size(), QSize(16, 16));
        // A transparent corner and an opaque centre: the picture sits on a transparent ground.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(8, 8)), 255);
    }
    // Each of the three pairs is compared once.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            int differ = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    differ += icons[a].pixel(x, y) != icons[b].pixel(x, y);
            // More than 40 of the 256 pixels must differ.
            EXPECT_GT(differ, 40) << a << " against " << b;
        }

    // The selection window's list shows them: the root on the way down, the
    // current folder, its last sub-folder.
    const platform::FolderList *list = folderSelectionWindow->folderList;
    // The item's icon drawn at 16 pixels, so it can be compared with the skin pictures.
    const auto shown = [&](const QListWidgetItem *item) { return image(item->icon().pixmap(16)); };
    // The list state comes from SetUp opening the tree. Item 0 is the root on the way down, so it
    // shows the open picture.
    EXPECT_EQ(shown(list->item(0)), icons[1]);
    // The current item is the open folder itself.
    EXPECT_EQ(shown(list->currentItem()), icons[2]);
    // The last item is a sub-folder, which shows the closed picture.
    EXPECT_EQ(shown(list->item(list->count() - 1)), icons[0]);
}
