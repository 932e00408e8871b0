/*
 * Runs the Qt event loop in its own way, holds the set of platform windows and keeps failures from
 * escaping event dispatch. Register adds a window, makes the first one the main window and runs
 * its creation handler under Guard. Run pumps events until a posted quit event sets terminated_.
 * notify lets a window see each key press first, and turns exceptions into a message box.
 */
#include "Application.h"

#include "Dialogs.h"
#include "Window.h"

#include <QKeyEvent>
#include <QWidget>

namespace platform {
namespace {

Application *theApplication = nullptr;
// A type number registered at startup, distinct from Qt's own, that marks the quit request.
const QEvent::Type kQuitRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    theApplication = this;
    // Closing the last visible window must not end the program: the main
    // window's close request does that.
    setQuitOnLastWindowClosed(false);
}

Application::~Application() {
    // The loop ends only because each destructor removes its window through Unregister.
    while (!windows_.empty())
        delete windows_.back(); // unregisters itself
    if (theApplication == this)
        theApplication = nullptr;
}

Application *Application::Instance() {
    return theApplication;
}

void Application::Register(Window *window) {
    windows_.push_back(window);
    if (mainWindow_ == nullptr) {
        mainWindow_ = window;
        window->SetIsMainWindow(true);
    }
    window->SyncWindowTitle();
    // A failure in the creation handler shows the failure report instead of propagating out of
    // Register.
    Guard([window] { window->OnCreate(); });
}

void Application::Unregister(Window *window) {
    std::erase(windows_, window);
    if (mainWindow_ == window)
        mainWindow_ = nullptr;
    if (activeWindow_ == window)
        activeWindow_ = nullptr;
}

int Application::Run() {
    // Without a main window nothing is shown, but events are still pumped until termination.
    if (mainWindow_ != nullptr && !terminated_) {
        mainWindow_->ShowCentred();
        mainWindow_->Activate();
    }
    // Run polls the flag instead of using exec, so it returns once a quit event has been
    // dispatched.
    while (!terminated_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::Terminate() {
    // The flag is set only when a loop dispatches this event, not at the call.
    QCoreApplication::postEvent(this, new QEvent(kQuitRequest));
}

void Application::HandleException(const std::exception &failure) {
    ShowMessageBox(std::string(failure.what()) + ".", title_);
}

bool Application::event(QEvent *event) {
    if (event->type() == kQuitRequest) {
        terminated_ = true;
        return true;
    }
    return QApplication::event(event);
}

// Key preview: the window sees every key press before the control that has
// the focus. notify() is entered once per key event (propagation to parents
// happens inside it), so the preview runs exactly once.
bool Application::PreviewKey(QObject *receiver, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
        return false;
    // The key goes to the top-level widget containing the receiver, and only platform Windows
    // preview it.
    auto *window = dynamic_cast<Window *>(static_cast<QWidget *>(receiver)->window());
    if (window == nullptr || !window->isEnabled())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    bool handled = false;
    // When OnKeyDown returns true, notify stops the event before the focused control sees it.
    Guard([&] { handled = window->OnKeyDown(key->key(), key->modifiers()); });
    return handled;
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        if (PreviewKey(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception &failure) {
        HandleException(failure);
        // The event counts as handled after the report, so dispatch goes on.
        return true;
    }
}

void Guard(const std::function<void()> &handler) {
    try {
        handler();
    } catch (const std::exception &failure) {
        if (Application *app = Application::Instance())
            app->HandleException(failure);
    }
}

} // namespace platform
