/*
 * Loads the skin's pictures from the program's Qt resources under ":/artwork/". The four large
 * pictures are used as they are. The three folder icons get a mask built from the colour of their
 * top-left pixel, so every pixel of that colour is left undrawn.
 */
#include "Artwork.h"

#include <QBitmap>
#include <QImage>
#include <QString>

namespace ui {
namespace {

QPixmap Load(const char *name) {
    return QPixmap(QString(":/artwork/") + name);
}

// A 16-colour picture has no alpha: the colour of its top-left pixel stands
// for "transparent".
QPixmap LoadWithKeyColour(const char *name) {
    const QImage image(QString(":/artwork/") + name);
    QPixmap pixmap = QPixmap::fromImage(image);
    // createMaskFromColor marks the pixels that match the key colour, and the bitmap made from it
    // becomes the pixmap's mask.
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0))));
    return pixmap;
}

} // namespace

QPixmap MainPicture() {
    return Load("MainPicture.bmp");
}
QPixmap PanelPicture() {
    return Load("PanelPicture.bmp");
}
QPixmap PlatePicture() {
    return Load("PlatePicture.bmp");
}
QPixmap ProgramIcon() {
    return Load("Icon.bmp");
}

QPixmap FolderClosedIcon() {
    return LoadWithKeyColour("FolderClosed.bmp");
}
QPixmap FolderOpenIcon() {
    return LoadWithKeyColour("FolderOpen.bmp");
}
QPixmap FolderCurrentIcon() {
    return LoadWithKeyColour("FolderCurrent.bmp");
}

} // namespace ui
