#include "Window.h"

#include "Application.h"
#include "Text.h"
#include "platform/system/Failure.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace platform {

Window::Window() {
    setMouseTracking(true);
    SetFrame(Frame::None);
}

Window::~Window() {
    if (Application *app = Application::Instance())
        app->Unregister(this);
}

void Window::SetFrame(Frame frame) {
    frame_ = frame;
    ApplyWindowFlags();
}

void Window::SetIsMainWindow(bool isMain) {
    isMainWindow_ = isMain;
    ApplyWindowFlags();
}

// Secondary windows are dialogs: window managers keep them out of task bars.
void Window::ApplyWindowFlags() {
    Qt::WindowFlags flags = isMainWindow_ ? Qt::Window : Qt::Dialog;
    if (frame_ == Frame::None)
        flags |= Qt::FramelessWindowHint;
    else
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
}

void Window::SetClientSize(int width, int height) {
    if (frame_ == Frame::None)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void Window::SetBackground(QColor colour) {
    background_ = colour;
    update();
}

// Painted here rather than through the palette, which the child controls
// (edit, lists) would inherit.
void Window::paintEvent(QPaintEvent *event) {
    if (background_.isValid())
        QPainter(this).fillRect(rect(), background_);
    QWidget::paintEvent(event);
}

void Window::SetCaption(const std::string &caption) {
    caption_ = caption;
    SyncWindowTitle();
}

void Window::SyncWindowTitle() {
    Application *app = Application::Instance();
    if (isMainWindow_ && app != nullptr)
        setWindowTitle(ToDisplay(app->Title()));
    else
        setWindowTitle(ToDisplay(caption_));
}

// Secondary windows stay above the main window and out of task bars, without
// becoming its children (a disabled parent would disable them too).
void Window::AttachToMainWindow() {
    Application *app = Application::Instance();
    if (isMainWindow_ || app == nullptr || app->MainWindow() == nullptr)
        return;
    QWidget *main = app->MainWindow();
    if (main->windowHandle() == nullptr)
        return;
    winId();
    if (QWindow *handle = windowHandle())
        handle->setTransientParent(main->windowHandle());
}

namespace {

// The offscreen platform cannot raise windows and says so on every call.
void RaiseWindow(QWidget *window) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
}

} // namespace

void Window::Show() {
    AttachToMainWindow();
    show();
    RaiseWindow(this);
}

void Window::CentreOnScreen() {
    // The frame is centred (as far as the window system has told its size
    // yet), but never with its top left corner outside the work area, where
    // a title bar could not be reached.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect full = screen->geometry();
    const QRect work = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    const int left = full.x() + (full.width() - outer.width()) / 2;
    const int top = full.y() + (full.height() - outer.height()) / 2;
    move(std::max(left, work.left()), std::max(top, work.top()));
}

void Window::ShowCentred() {
    CentreOnScreen();
    Show();
}

void Window::Activate() {
    RaiseWindow(this);
    activateWindow();
    if (Application *app = Application::Instance())
        app->SetActiveWindow(this);
    Guard([this] { OnActivate(); });
}

int Window::ShowModal() {
    if (isVisible())
        throw Failure("Cannot make a visible window modal");
    Application *app = Application::Instance();
    Window *previous = app ? app->ActiveWindow() : nullptr;
    std::vector<Window *> disabled;
    if (app != nullptr) {
        for (Window *other : app->Windows()) {
            if (other != this && other->isVisible() && other->isEnabled()) {
                other->setEnabled(false);
                disabled.push_back(other);
            }
        }
    }
    inModal_ = true;
    modalResult_ = mrNone;
    Show();
    Activate();
    // Requests to close made while the activation handler ran are dropped.
    modalResult_ = mrNone;
    while (modalResult_ == mrNone) {
        if (app != nullptr && app->Terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const int result = modalResult_;
    hide();
    inModal_ = false;
    for (Window *other : disabled)
        other->setEnabled(true);
    if (previous != nullptr && previous != this && previous->isVisible())
        previous->Activate();
    return result;
}

void Window::Close() {
    if (inModal_)
        modalResult_ = mrCancel;
    else if (isMainWindow_ && Application::Instance() != nullptr)
        Application::Instance()->Terminate();
    else
        hide();
}

void Window::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Guard([this] { OnShow(); });
}

// A close request from the window system goes through the program's own
// closing rules; the toolkit's default (hide or destroy) never applies.
void Window::closeEvent(QCloseEvent *event) {
    event->ignore();
    Close();
}

void Window::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (onPointerMove_)
        Guard(onPointerMove_);
}

} // namespace platform
