/*
 * Sets up the window set that all window tests share and gives them pointer input. EnsureWindowSet
 * creates the six windows through the application only while mainWindow is still null, so later
 * tests reuse the same objects. It shows the main window again whenever a test has hidden it.
 * WindowSetTest::SetUp calls it and then CaptureBoxes, which empties the shared record list and
 * routes message boxes into it; TearDown clears the tick source and hides the main window.
 * MoveOver and PressOn send events to the top-level window's handle at a point mapped from the
 * widget, and ExpectResetsOn uses MoveOver to check colour resets one surface at a time.
 */
#include "WindowSet.h"

#include "platform/Application.h"
#include "platform/system/SystemServices.h"
#include "ui/CreditsWindow.h"
#include "ui/FolderSelectionWindow.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/NewFolderWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/TextViewerWindow.h"

#include <QTest>
#include <QWindow>

namespace testsupport {

void EnsureWindowSet() {
    auto *app = platform::Application::Instance();
    // Only mainWindow is tested because all six windows are created together in this one block.
    if (mainWindow == nullptr) {
        app->CreateWindow(mainWindow);
        app->CreateWindow(progressWindow);
        app->CreateWindow(folderSelectionWindow);
        app->CreateWindow(creditsWindow);
        app->CreateWindow(textViewerWindow);
        app->CreateWindow(newFolderWindow);
    }
    if (!mainWindow->isVisible()) {
        mainWindow->ShowCentred();
        mainWindow->Activate();
    }
}

void WindowSetTest::SetUp() {
    EnsureWindowSet();
    CaptureBoxes();
}

void WindowSetTest::TearDown() {
    platform::SetTickSource({});
    mainWindow->hide();
}

std::vector<platform::MessageBoxRecord> &CapturedBoxes() {
    // A function-local static, so the list exists before the hook first fires and lasts for the
    // whole executable.
    static std::vector<platform::MessageBoxRecord> boxes;
    return boxes;
}

void CaptureBoxes() {
    CapturedBoxes().clear();
    platform::SetMessageBoxHook(
        [](const platform::MessageBoxRecord &box) { CapturedBoxes().push_back(box); });
}

namespace {

QPoint Where(QWidget *widget, QPoint at) {
    // (-1, -1) is the default that stands for the widget's centre, so that exact point cannot
    // itself be aimed at.
    return at == QPoint(-1, -1) ? widget->rect().center() : at;
}

} // namespace

// Events go in through the window, as the window system delivers them, so
// the topmost element under the point receives them.
void MoveOver(QWidget *widget, QPoint at) {
    QWidget *window = widget->window();
    QTest::mouseMove(window->windowHandle(), widget->mapTo(window, Where(widget, at)));
}

void PressOn(QWidget *widget, Qt::MouseButton button, QPoint at) {
    QWidget *window = widget->window();
    const QPoint point = widget->mapTo(window, Where(widget, at));
    // A press and a release at the same point make one click with the given button.
    QTest::mousePress(window->windowHandle(), button, Qt::NoModifier, point);
    QTest::mouseRelease(window->windowHandle(), button, Qt::NoModifier, point);
}

void ExpectResetsOn(const std::vector<ResetSurface> &surfaces,
                    const std::vector<platform::Label *> &buttons) {
    for (const ResetSurface &surface : surfaces) {
        SCOPED_TRACE(surface.name);
        for (platform::Label *button : buttons)
            button->SetColour(ui::PressedColour);
        MoveOver(surface.widget, surface.at);
        for (platform::Label *button : buttons)
            EXPECT_EQ(button->Colour(), surface.resets ? ui::IdleColour : ui::PressedColour);
    }
}

} // namespace testsupport
