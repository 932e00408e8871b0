/*
 * Checks how platform::Window behaves when shown modally. ShowModal calls OnShow and OnActivate,
 * then runs its own loop until a modal result is set by Close or SetModalResult, and returns that
 * result. ProbeWindow appends each handler call to a log owned by the fixture and runs optional
 * scripted actions. Later queues timed actions, which fire inside whichever modal loop is running.
 * A message-box hook in the fixture records boxes instead of showing them, so error reports can be
 * checked.
 */
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Window.h"
#include "platform/system/Failure.h"
#include "tests/support/FreshProcess.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using platform::Application;
using platform::Window;

namespace {

// A window whose handlers log what happens and run scripted actions.
class ProbeWindow : public Window {
  public:
    // The log is only pointed to, not owned, so it must outlive the window. The fixture's log
    // member is declared before mainWindow, so it does.
    explicit ProbeWindow(std::vector<std::string> *log, std::string name)
        : log_(log), name_(std::move(name)) {
        SetClientSize(100, 80);
        Application::Instance()->Register(this);
    }
    // Scripted actions; an empty function is skipped.
    std::function<void()> onActivate;
    std::function<void()> onShow;
    void OnShow() override {
        log_->push_back(name_ + ".show");
        if (onShow)
            onShow();
    }
    void OnActivate() override {
        log_->push_back(name_ + ".activate");
        if (onActivate)
            onActivate();
    }
    bool OnKeyDown(int key, Qt::KeyboardModifiers) override {
        log_->push_back(name_ + ".key" + std::to_string(key));
        // Escape closes the window, which ends a modal showing with mrCancel.
        if (key == Qt::Key_Escape)
            Close();
        return false;
    }

  private:
    std::vector<std::string> *log_;
    std::string name_;
};

class ModalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hook captures this, so every box is appended to this fixture's boxes vector.
        platform::SetMessageBoxHook(
            [this](const platform::MessageBoxRecord &r) { boxes.push_back(r); });
    }
    std::vector<std::string> log;
    std::vector<platform::MessageBoxRecord> boxes;
    ProbeWindow mainWindow{&log, "main"}; // registered first: the main window
};

void Later(int ms, std::function<void()> action) {
    // A single-shot timer only fires while an event loop runs, so the action runs inside the
    // ShowModal that follows.
    QTimer::singleShot(ms, action);
}

} // namespace

TEST_F(ModalTest, ActivationRunsInsideShowAndCloseRequestsThereAreDropped) {
    ProbeWindow window(&log, "a");
    int closesSeen = 0;
    window.onActivate = [&] {
        // A close requested while the activation handler runs is dropped when
        // the modal result is reset after it.
        window.Close();
        ++closesSeen;
    };
    // The close at 50 ms is the one that ends the loop, so the result is mrCancel and closesSeen
    // stays at 1.
    Later(50, [&] { window.Close(); });
    EXPECT_EQ(window.ShowModal(), platform::mrCancel);
    EXPECT_EQ(closesSeen, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"a.show", "a.activate"}));
}

TEST_F(ModalTest, NestedShowingsDisableAndRestoreAndReactivate) {
    ProbeWindow outer(&log, "outer");
    ProbeWindow inner(&log, "inner");
    bool outerEnabledDuringInner = true;
    bool started = false;
    // When the inner showing ends, the outer window is activated again (the last log entry).
    // started keeps that second activation from starting another inner showing.
    outer.onActivate = [&] {
        if (started)
            return;
        started = true;
        Later(10, [&] {
            Later(20, [&] {
                // Sampled while inner is still modal, so it records that outer is disabled during
                // the inner showing.
                outerEnabledDuringInner = outer.isEnabled();
                inner.SetModalResult(platform::mrOk);
            });
            EXPECT_EQ(inner.ShowModal(), platform::mrOk);
            EXPECT_TRUE(outer.isEnabled());
            // Any int can be a modal result; outer returns exactly this value.
            outer.SetModalResult(7);
        });
    };
    EXPECT_EQ(outer.ShowModal(), 7);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_EQ(log, (std::vector<std::string>{"outer.show", "outer.activate", "inner.show",
                                             "inner.activate", "outer.activate"}));
}

TEST_F(ModalTest, ShowingAVisibleWindowModallyFails) {
    ProbeWindow window(&log, "a");
    window.Show();
    EXPECT_THROW(window.ShowModal(), platform::Failure);
    try {
        window.ShowModal();
    } catch (const platform::Failure &failure) {
        EXPECT_STREQ(failure.what(), "Cannot make a visible window modal");
    }
    // Hidden again, so the window ends in the state the other tests start from.
    window.hide();
}

TEST_F(ModalTest, FailureInHandlerIsReportedAndLoopGoesOn) {
    ProbeWindow window(&log, "a");
    // The thrown Failure does not leave ShowModal. It becomes one error box whose text gains a
    // trailing period and whose caption is the program's name, and the loop keeps running until
    // the timed Close ends it.
    window.onActivate = [] { throw platform::Failure("Cannot open file /x/y.nfo"); };
    Later(30, [&] { window.Close(); });
    EXPECT_EQ(window.ShowModal(), platform::mrCancel);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open file /x/y.nfo.");
    EXPECT_EQ(boxes[0].caption, "QVX-Installer v1.0");
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(boxes[0].button, "OK");
}

TEST_F(ModalTest, KeyPreviewSeesKeysOfFocusedChildOnceAndEscapeCloses) {
    ProbeWindow window(&log, "a");
    auto *child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    window.onActivate = [&] {
        Later(10, [&] {
            // Keys go to the focused child, and the window's OnKeyDown still sees each key once.
            // Shift+Escape logs the Shift press as a key of its own before Escape, and Escape
            // closes the window.
            QTest::keyClick(child, Qt::Key_A);
            QTest::keyClick(child, Qt::Key_Escape, Qt::ShiftModifier);
        });
    };
    EXPECT_EQ(window.ShowModal(), platform::mrCancel);
    const std::vector<std::string> expected{
        "a.show", "a.activate", "a.key" + std::to_string(Qt::Key_A),
        "a.key" + std::to_string(Qt::Key_Shift), "a.key" + std::to_string(Qt::Key_Escape)};
    EXPECT_EQ(log, expected);
}

TEST_F(ModalTest, CloseOfNonModalWindowHidesIt) {
    ProbeWindow window(&log, "a");
    window.Show();
    ASSERT_TRUE(window.isVisible());
    window.Close();
    EXPECT_FALSE(window.isVisible());
    // A close request from the window system goes the same way.
    window.Show();
    // close() goes through the window-system close path, and it too only hides the window.
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ModalTest, ErrorBoxAndWarningRecords) {
    // The text keeps its "\r" in the record. DisplayedLines turns "\r", "\r\n" and "\n" alike into
    // "\n".
    platform::ShowErrorBox("Can't find file to extract.\rProcess stopped...");
    platform::ShowWarningDialog("Cannot create directory");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Can't find file to extract.\rProcess stopped...");
    EXPECT_EQ(boxes[1].caption, "Warning");
    EXPECT_EQ(boxes[1].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(boxes[1].button, "OK");
    EXPECT_EQ(platform::DisplayedLines("a\rb\r\nc\nd"), "a\nb\nc\nd");
}

// In a fresh process: it ends the application's loops for good.
TEST_F(ModalTest, QuitWhileModalEndsBothLoops) {
    testsupport::InFreshProcess([this] {
        Application *app = Application::Instance();
        ProbeWindow dialog(&log, "dialog");
        ASSERT_EQ(app->MainWindow(), &mainWindow);
        mainWindow.Show();
        // Closing the main window while the dialog is modal ends the dialog with mrCancel and
        // marks the application as terminated.
        dialog.onActivate = [&] { Later(10, [&] { mainWindow.Close(); }); };
        EXPECT_EQ(dialog.ShowModal(), platform::mrCancel);
        EXPECT_TRUE(app->Terminated());
        // Once terminated, Run returns 0 straight away instead of waiting for events.
        EXPECT_EQ(app->Run(), 0); // the outer loop ends at once
    });
}
