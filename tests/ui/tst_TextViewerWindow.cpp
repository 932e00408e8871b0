// The text viewer: loading rules, placement between showings, closing, the
// failure report of an unopenable file, and its look.
#include "WindowSet.h"
#include "tests/support/FreshProcess.h"

#include "config/InstallerState.h"
#include "tests/support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/TextViewerWindow.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

using config::InstallerState;
using testsupport::CapturedBoxes;
using testsupport::PressOn;

namespace {

// Fixture for the text viewer tests. Each test writes its .nfo files into dir and drives the
// viewer through Run.
class TextViewerWindowTest : public testsupport::WindowSetTest {
  protected:
    // Passes an empty function to SetOpenFunction, which undoes a replacement such as the failing
    // one the unopenable-file test installs. It also empties NfoPath, then runs the base tear-down
    // last.
    void TearDown() override {
        TextViewerWindow::SetOpenFunction({});
        InstallerState.NfoPath.clear();
        WindowSetTest::TearDown();
    }

    // What Run saw. shown stays false when open never entered a modal showing, as with a missing
    // or unopenable file.
    struct Showing {
        bool shown = false;  // the viewer was shown modally
        bool forced = false; // whileShown left it up, so it was closed here
        QRect frame;         // where it stood when whileShown ran, frame included
    };

    // Runs `open`; once the viewer is in its modal showing, runs `whileShown`
    // there, which is expected to end the showing. A viewer that whileShown
    // left up is closed here, so that no test hangs in the modal loop.
    static Showing Run(const std::function<void()> &open, const std::function<void()> &whileShown) {
        Showing result;
        // The timer fires inside the event loop of the modal showing that open enters, which is
        // the only place whileShown can act while the viewer is up.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Ticks before the showing begins do nothing, and result.shown makes whileShown run at
            // most once per Run.
            if (!textViewerWindow->InModalShowing() || result.shown)
                return;
            result.shown = true;
            // Taken before whileShown runs, so frame records where the viewer placed itself, not
            // where whileShown moves it.
            result.frame = textViewerWindow->frameGeometry();
            whileShown();
            // A showing still running with no modal result means whileShown did not end it.
            // Closing it here lets open return, so the test fails on its expectations instead of
            // hanging.
            if (textViewerWindow->InModalShowing() &&
                textViewerWindow->GetModalResult() == platform::mrNone) {
                result.forced = true;
                textViewerWindow->Close();
            }
        });
        // Started before open, because open returns only after the showing has ended. poll is
        // destroyed when Run returns, so no tick reaches the next Run.
        poll.start();
        open();
        // When the viewer never shows, open returns at once and result keeps shown false.
        return result;
    }

    // The ".nfo" button of the main window with NfoPath set to path.
    static std::function<void()> PressNfo(const std::string &path) {
        // path is captured by value, since Run calls the lambda after PressNfo has returned.
        return [path] {
            InstallerState.NfoPath = path;
            PressOn(mainWindow->nfoButton);
        };
    }

    // Shorthands that can be passed as Run's arguments. ShowModal shows whatever LoadFile last
    // loaded, without going through the main window.
    static void ShowModal() { textViewerWindow->ShowModal(); }
    static void CloseViewer() { textViewerWindow->Close(); }

    // A temporary directory per test. Write returns the full path of the file it wrote, which the
    // tests pass on to LoadFile and PressNfo.
    testsupport::TempDir dir;
};

// In a fresh process: the window has not been shown before.
TEST_F(TextViewerWindowTest, FirstShowingCentredAtDesignedSizeLaterShowingsKeepUsersPlaceAndSize) {
    // Run in a fresh process because the first-showing placement applies only while the viewer has
    // not yet been shown in the process, and earlier tests may have shown it.
    testsupport::InFreshProcess([&] {
        const std::string path = dir.Write("a.nfo", "text\r\n");
        // Taken from the size hint, so the expected layout holds whatever height the style gives
        // the menu bar.
        const int menuHeight = textViewerWindow->menuBar->sizeHint().height();
        const QRect userPlace(40, 30, 500, 360);

        QRect secondPlace;
        const Showing first = Run(PressNfo(path), [&] {
            // Menu bar on top, pane, 19-pixel status bar at the bottom.
            EXPECT_EQ(textViewerWindow->size(), QSize(657, menuHeight + 630));
            EXPECT_EQ(textViewerWindow->menuBar->geometry(), QRect(0, 0, 657, menuHeight));
            // The designed client area is 657 x 630 below the menu bar. The pane takes 630 - 19 =
            // 611 of it, and the status bar starts at menuHeight + 611.
            EXPECT_EQ(textViewerWindow->textPane->geometry(), QRect(0, menuHeight, 657, 630 - 19));
            EXPECT_EQ(textViewerWindow->statusBar->geometry(),
                      QRect(0, menuHeight + 630 - 19, 657, 19));
            // The user moves and resizes the viewer here, so that the second showing can prove
            // that place and size are kept.
            textViewerWindow->setGeometry(userPlace); // the user moves and resizes it
            CloseViewer();
        });
        ASSERT_TRUE(first.shown);
        const QScreen *screen = QGuiApplication::primaryScreen();
        // One pixel of tolerance, since an odd difference between frame and screen sizes cannot be
        // split evenly.
        EXPECT_NEAR(first.frame.center().x(), screen->geometry().center().x(), 1);
        // A frame taller than the available area would lose its title bar above the screen if
        // centred, so its top must sit at the top of the available area instead.
        if (first.frame.height() <= screen->availableGeometry().height())
            EXPECT_NEAR(first.frame.center().y(), screen->geometry().center().y(), 1);
        else // taller than the screen: the title bar stays reachable
            EXPECT_EQ(first.frame.top(), screen->availableGeometry().top());

        // Second showing: the pane and status bar are laid out for the user's 500 x 360 size, so
        // the pane is 360 - menuHeight - 19 high.
        Run(PressNfo(path), [&] {
            secondPlace = textViewerWindow->geometry();
            EXPECT_EQ(textViewerWindow->textPane->geometry(),
                      QRect(0, menuHeight, 500, 360 - menuHeight - 19));
            EXPECT_EQ(textViewerWindow->statusBar->geometry(), QRect(0, 360 - 19, 500, 19));
            CloseViewer();
        });
        // Compared after the viewer has closed again; geometry() returns the client rectangle that
        // setGeometry was given.
        EXPECT_EQ(secondPlace, userPlace);
    });
}

TEST_F(TextViewerWindowTest, LineBreaksBecomeCrLfAndThePaneStopsAtTheFirstNul) {
    struct Row {
        const char *name;
        std::string bytes;
        QString shown;
    };
    using namespace std::string_literals;
    // CR LF is one break and every other CR or LF is a break of its own, so "\n\r" and "\r\r\n"
    // each give two breaks. The text ends just before the first NUL. Rows with a NUL use the s
    // suffix, because building a std::string from a plain literal would stop at the NUL.
    const Row rows[] = {
        {"LF only", "one\ntwo\n", u"one\ntwo\n"_qs},
        {"CR only", "one\rtwo\r", u"one\ntwo\n"_qs},
        {"CR LF", "one\r\ntwo\r\n", u"one\ntwo\n"_qs},
        {"LF CR is two breaks", "one\n\rtwo", u"one\n\ntwo"_qs},
        {"CR CR LF is two breaks", "one\r\r\ntwo", u"one\n\ntwo"_qs},
        {"lone CR mid-line", "ab\rcd\r\nef", u"ab\ncd\nef"_qs},
        {"NUL in the middle", "ab\r\ncd\0ef\ngh"s, u"ab\ncd"_qs},
        {"NUL first", "\0abc"s, u""_qs},
        {"empty file", "", u""_qs},
        {"tab and other bytes kept", "a\tb\x01!", u"a\tb\u0001!"_qs},
        {"bytes 128-255 one Windows-1252 char each", "\x80\x81\x9F\xC9\xDB\xFF",
         u"\u20AC\u0081\u0178\u00C9\u00DB\u00FF"_qs},
    };
    // t.nfo is rewritten and reloaded for each row, so each row also proves that nothing of the
    // previous row's text is left, down to the empty file.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        textViewerWindow->LoadFile(dir.Write("t.nfo", row.bytes));
        EXPECT_EQ(textViewerWindow->textPane->Text(), row.shown);
    }
}

// One line per byte value, the value between two markers: wherever a value
// takes other than one column, the closing marker of its line moves. A tab
// reaches the next stop, eight columns on. NUL ends the text and CR and LF
// break lines, so those three have no line of their own.
TEST_F(TextViewerWindowTest, EveryByteValueTakesOneColumnOfTheFixedPitchFont) {
    // Two calibration lines. In "[x]" column 2 is where the closing marker sits when every
    // character is one column wide. In "[xxxxxxx]" column 8 is where a tab typed at column 1
    // stops.
    std::string text = "[x]\r\n[xxxxxxx]\r\n";
    std::vector<int> values;
    // Starting at 1 leaves out NUL, which would end the text. CR and LF are skipped because they
    // would break the line.
    for (int value = 1; value < 256; ++value) {
        if (value == '\n' || value == '\r')
            continue;
        values.push_back(value);
        // static_cast<char> writes values 128 to 255 as single bytes.
        text += "[" + std::string(1, static_cast<char>(value)) + "]\r\n";
    }
    textViewerWindow->LoadFile(dir.Write("columns.nfo", text));
    platform::TextPane *pane = textViewerWindow->textPane;

    // Measured during a showing, while the pane is laid out at its on-screen size.
    Run(ShowModal, [&] {
        // Left edge of the character at column `column` of a block.
        const auto x = [pane](const QTextBlock &block, int column) {
            // Puts a cursor at that column of the block and takes the left edge of its rectangle
            // in viewport coordinates.
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + column);
            return pane->cursorRect(cursor).x();
        };
        QTextBlock block = pane->document()->firstBlock();
        // The closing marker of each "[v]" line must land here, unless v is a tab.
        const int oneColumn = x(block, 2);
        block = block.next();
        // A tab at column 1 reaches this stop, so the closing marker of the tab line must land
        // here.
        const int tabStop = x(block, 8);
        // Rules out a layout in which every position is equal, which would let every later
        // comparison pass.
        ASSERT_GT(oneColumn, x(block, 1));
        // The block count is one per tested value, plus the two calibration lines, plus the empty
        // block after the final CR LF.
        ASSERT_EQ(pane->document()->blockCount(), static_cast<int>(values.size()) + 3);
        for (const int value : values) {
            block = block.next();
            SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << value);
            // A byte that turned into two characters, or that split the line, would change this
            // length.
            EXPECT_EQ(block.length(), 4); // three characters and the break
            EXPECT_EQ(x(block, 2), value == '\t' ? tabStop : oneColumn);
        }
        CloseViewer();
    });
}

TEST_F(TextViewerWindowTest, StandInsAreDrawnButCopyingGivesTheFilesCharacters) {
    // A soft hyphen, a no-break space, a form feed, an undefined byte.
    textViewerWindow->LoadFile(dir.Write("copy.nfo", "a\xAD"
                                                     "b\xA0"
                                                     "c\x0C"
                                                     "d\x81"
                                                     "e\r\nline two"));
    platform::TextPane *pane = textViewerWindow->textPane;
    const QString original = u"a\u00ADb\u00A0c\u000Cd\u0081e\nline two"_qs;
    EXPECT_EQ(pane->Text(), original);
    EXPECT_EQ(pane->Shown(QChar(0x00AD)), QLatin1Char('-'));
    EXPECT_EQ(pane->document()->firstBlock().text().at(1), QLatin1Char('-'));

    pane->selectAll();
    pane->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), original);
    QTextCursor part = pane->textCursor();
    // Positions 1 to 4 select the soft hyphen, b and the no-break space. A partial copy must also
    // give the originals for exactly those positions.
    part.setPosition(1);
    part.setPosition(4, QTextCursor::KeepAnchor);
    pane->setTextCursor(part);
    pane->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"\u00ADb\u00A0"_qs);
}

TEST_F(TextViewerWindowTest, SameTextKeepsScrollAndSelectionOtherTextShowsFromTheFirstLine) {
    std::string lines;
    // 300 lines, each more than 300 characters wide, so both scroll bars have room to reach 120
    // and 40.
    for (int i = 0; i < 300; ++i)
        lines += std::to_string(i) + std::string(300, '.') + "\n";
    const std::string same = dir.Write("same.nfo", lines);
    // other holds the same 300 lines plus one more, so matching first lines alone must not count
    // as the same text.
    const std::string other = dir.Write("other.nfo", lines + "last\n");
    QPlainTextEdit *pane = textViewerWindow->textPane;

    Run(PressNfo(same), [&] {
        // Shift+Down from the start of the text selects the first line, which gives a non-empty
        // selection to compare later.
        QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
        pane->verticalScrollBar()->setValue(120);
        pane->horizontalScrollBar()->setValue(40);
        CloseViewer();
    });
    // Read after the viewer has closed, so the selection outlives the showing.
    const QString selected = pane->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());

    Run(PressNfo(same), [&] {
        EXPECT_EQ(pane->verticalScrollBar()->value(), 120);
        EXPECT_EQ(pane->horizontalScrollBar()->value(), 40);
        EXPECT_EQ(pane->textCursor().selectedText(), selected);
        CloseViewer();
    });

    // A different text starts from the top-left: both scroll bars at 0, the cursor at position 0
    // and no selection.
    Run(PressNfo(other), [&] {
        EXPECT_TRUE(pane->toPlainText().endsWith(u"last\n"_qs));
        EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
        EXPECT_EQ(pane->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(pane->textCursor().position(), 0);
        EXPECT_FALSE(pane->textCursor().hasSelection());
        CloseViewer();
    });
}

TEST_F(TextViewerWindowTest, EscapeCloseMenuItemAndCloseBoxEndTheModalShowing) {
    struct Row {
        const char *name;
        std::function<void()> close;
    };
    // The three Escape rows show that modifiers do not stop Escape from closing. QWidget::close is
    // the path the title bar's close box takes.
    const Row rows[] = {
        {"Escape", [] { QTest::keyClick(textViewerWindow->textPane, Qt::Key_Escape); }},
        {"Shift+Escape",
         [] { QTest::keyClick(textViewerWindow->textPane, Qt::Key_Escape, Qt::ShiftModifier); }},
        {"Ctrl+Alt+Escape",
         [] {
             QTest::keyClick(textViewerWindow->textPane, Qt::Key_Escape,
                             Qt::ControlModifier | Qt::AltModifier);
         }},
        {"&Close in &File",
         [] {
             QMenuBar *bar = textViewerWindow->menuBar;
             // The first click opens the File menu. The second click, at the centre of the Close
             // item inside the open menu, triggers it.
             QTest::mouseClick(
                 bar, Qt::LeftButton, {},
                 bar->actionGeometry(textViewerWindow->fileMenu->menuAction()).center());
             QTest::mouseClick(
                 textViewerWindow->fileMenu, Qt::LeftButton, {},
                 textViewerWindow->fileMenu->actionGeometry(textViewerWindow->closeItem).center());
         }},
        {"close box", [] { textViewerWindow->close(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Showing showing = Run(ShowModal, row.close);
        EXPECT_TRUE(showing.shown);
        // forced must be false: the row's own action ended the showing, not Run's fallback.
        EXPECT_FALSE(showing.forced);
        EXPECT_FALSE(textViewerWindow->isVisible());
        // Choosing Close from the menu must not leave the menu open.
        EXPECT_FALSE(textViewerWindow->fileMenu->isVisible());
    }
}

TEST_F(TextViewerWindowTest, OtherKeysReachTheReadOnlyTextPaneWhichHoldsTheFocus) {
    textViewerWindow->LoadFile(dir.Write("keys.nfo", "first\nsecond\n"));
    QPlainTextEdit *pane = textViewerWindow->textPane;
    const Showing showing = Run(ShowModal, [&] {
        // The pane holds the focus during the showing, so every key below goes to it.
        EXPECT_EQ(textViewerWindow->focusWidget(), pane);
        // Typing and Delete must leave the read-only text as it is, while Ctrl+End still moves the
        // cursor. characterCount includes the final paragraph separator, hence the - 1.
        QTest::keyClicks(pane, "x");
        QTest::keyClick(pane, Qt::Key_Delete);
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(pane->toPlainText(), u"first\nsecond\n"_qs);
        EXPECT_EQ(pane->textCursor().position(), pane->document()->characterCount() - 1);
        // None of these keys ends the showing.
        EXPECT_TRUE(textViewerWindow->InModalShowing());
        CloseViewer();
    });
    EXPECT_TRUE(showing.shown);
}

TEST_F(TextViewerWindowTest, UnopenableFileIsReportedAndTheViewerStaysHidden) {
    textViewerWindow->LoadFile(dir.Write("earlier.nfo", "earlier text"));
    const std::string path = dir.Write("release/notes.nfo", "never shown");
    // The file exists, so the failure comes only from the replaced open function, which reports
    // EACCES.
    TextViewerWindow::SetOpenFunction([](const std::string &) {
        errno = EACCES;
        return -1;
    });

    // CloseViewer is only a fallback here, since the viewer must never show.
    const Showing showing = Run(PressNfo(path), CloseViewer);

    EXPECT_FALSE(showing.shown);
    ASSERT_EQ(CapturedBoxes().size(), 1u);
    // The message is "Cannot open file ", then the full path, then a period.
    EXPECT_EQ(CapturedBoxes()[0].text, "Cannot open file " + path + ".");
    EXPECT_EQ(CapturedBoxes()[0].caption, "QVX-Installer v1.0");
    EXPECT_EQ(CapturedBoxes()[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(CapturedBoxes()[0].button, "OK");
    // The caption already names notes.nfo, the last component of the path, while the pane keeps
    // the earlier file's text.
    EXPECT_EQ(textViewerWindow->Caption(), "Reading notes.nfo..");
    EXPECT_EQ(textViewerWindow->textPane->toPlainText(), u"earlier text"_qs);
}

TEST_F(TextViewerWindowTest, NoFileAtThePathShowsNothing) {
    textViewerWindow->SetCaption("Reading earlier.nfo..");
    textViewerWindow->LoadFile(dir.Write("earlier.nfo", "earlier text"));
    // A missing file and a path that names a directory behave alike: no box appears, and caption
    // and text stay as they were.
    for (const std::string &path : {dir.Str() + "/missing.nfo", dir.Str()}) {
        SCOPED_TRACE(path);
        const Showing showing = Run(PressNfo(path), CloseViewer);
        EXPECT_FALSE(showing.shown);
        EXPECT_TRUE(CapturedBoxes().empty());
        EXPECT_EQ(textViewerWindow->Caption(), "Reading earlier.nfo..");
        EXPECT_EQ(textViewerWindow->textPane->toPlainText(), u"earlier text"_qs);
    }
}

TEST_F(TextViewerWindowTest, LongLineRunsOnToTheRightAndTheScrollBarReachesItsEnd) {
    const std::string line(2000, 'w');
    textViewerWindow->LoadFile(dir.Write("wide.nfo", line + "\r\nshort\r\n"));
    QPlainTextEdit *pane = textViewerWindow->textPane;
    Run(ShowModal, [&] {
        // The 2000-character line is not wrapped and stays a single layout line.
        EXPECT_EQ(pane->document()->firstBlock().layout()->lineCount(), 1);
        const QScrollBar *bar = pane->horizontalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        // The scroll range plus the visible width must cover the line's width in the pane's font,
        // so scrolling to the maximum shows the line's end.
        const int lineWidth = pane->fontMetrics().horizontalAdvance(QString::fromStdString(line));
        EXPECT_GE(bar->maximum() + pane->viewport()->width(), lineWidth);
        CloseViewer();
    });
}

TEST_F(TextViewerWindowTest, WhiteFixedPitchTextOnNavyUnderAFileMenu) {
    // 40 copies of one byte make a run of characters in the first line, where white pixels can be
    // found.
    textViewerWindow->LoadFile(dir.Write("look.nfo", std::string(40, '\xDB') + "\r\n"));
    QImage picture;
    Run(ShowModal, [&] {
        picture = textViewerWindow->textPane->viewport()->grab().toImage();
        CloseViewer();
    });
    ASSERT_FALSE(picture.isNull());
    // A pixel near the bottom-right corner, away from the text, must be navy, (0, 0, 128).
    EXPECT_EQ(picture.pixelColor(picture.width() - 5, picture.height() - 5), QColor(0, 0, 128));
    bool whiteText = false;
    const int firstLine = textViewerWindow->textPane->fontMetrics().height();
    // Searches the first line's height, in the left half where the line starts, for any pure white
    // pixel.
    for (int y = 0; y < firstLine && !whiteText; ++y)
        for (int x = 0; x < picture.width() / 2 && !whiteText; ++x)
            whiteText = picture.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(whiteText);

    const QFontInfo font(textViewerWindow->textPane->font());
    EXPECT_TRUE(font.fixedPitch());
    // The pixel size is checked as the font system resolved it, not as it was requested.
    EXPECT_EQ(font.pixelSize(), 12);

    // There is one menu, File, holding one item, Close, which has no keyboard shortcut.
    ASSERT_EQ(textViewerWindow->menuBar->actions().size(), 1);
    EXPECT_EQ(textViewerWindow->menuBar->actions()[0]->text(), u"&File"_qs);
    ASSERT_EQ(textViewerWindow->fileMenu->actions().size(), 1);
    EXPECT_EQ(textViewerWindow->closeItem->text(), u"&Close"_qs);
    EXPECT_TRUE(textViewerWindow->closeItem->shortcut().isEmpty());
    EXPECT_TRUE(textViewerWindow->statusBar->currentMessage().isEmpty());
}

} // namespace
