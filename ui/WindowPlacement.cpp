#include "WindowPlacement.h"

#include "FolderSelectionWindow.h"
#include "MainWindow.h"

namespace ui {

namespace {

// The folder selection window is the tallest; it opens higher than the rest.
QPoint OffsetFromMainWindow(const platform::Window &window) {
    return &window == folderSelectionWindow ? QPoint(145, 93) : QPoint(145, 153);
}

} // namespace

int ShowModalBesideMainWindow(platform::Window &window) {
    window.move(mainWindow->pos() + OffsetFromMainWindow(window));
    return window.ShowModal();
}

} // namespace ui
