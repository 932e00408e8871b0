#pragma once
// Where the secondary windows open: beside the main window, wherever it is at
// that moment.
#include "platform/Window.h"

namespace ui {

// Places the window relative to the main window's current top left corner
// (the folder selection window at +145, +93; the new folder, progress and
// credits windows at +145, +153) and shows it modally. Returns the modal
// result once it has closed.
int ShowModalBesideMainWindow(platform::Window &window);

} // namespace ui
