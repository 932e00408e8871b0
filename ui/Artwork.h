#pragma once
// The pictures of the skin, embedded in the program.
#include <QPixmap>

namespace ui {

QPixmap MainPicture();  // 512 x 463, main window
QPixmap PanelPicture(); // 327 x 107, progress and credits windows
QPixmap PlatePicture(); // 69 x 22, plates under label buttons on black windows
QPixmap ProgramIcon();  // 32 x 32

// The folder list's icons, 16 x 16 on a transparent background.
QPixmap FolderClosedIcon();  // a folder below the current one
QPixmap FolderOpenIcon();    // a folder on the way down to the current one
QPixmap FolderCurrentIcon(); // the current folder

} // namespace ui
