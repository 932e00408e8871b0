#pragma once
// The main window's picture made from a picture of the release maker's: the
// picture fills the artwork area, everything else stays as the default
// picture has it, and the result is a 16-colour BMP of exactly the default's
// size and layout, so that it can take the default's place in the program.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace artwork {

// Where the default picture (resources/make_artwork.py) has its artwork: inside
// the one-pixel frame, between the title area (rows 0-36, down to the rule
// under the title panel) and the row of plates (from the rule above them at
// row 421). The window shows 511 x 462 of the 512 x 463 picture.
inline const QRect ArtworkArea(1, 37, 509, 384);

// Where the picture goes in the artwork area: scaled to fit with its aspect
// kept, centred; at least one pixel each way.
QRect FittedPlace(QSize picture);

// The new picture's BMP bytes, or an empty array with *failure set when
// defaultBmp is not an uncompressed 16-colour BMP. The picture is laid on the
// default background (black, the colour the default artwork leaves where it
// draws nothing; transparent parts show it too) and reduced to a palette of
// 16 that holds every colour of the kept parts exactly.
QByteArray MakeMainPicture(const QImage &picture, const QByteArray &defaultBmp, QString *failure);

} // namespace artwork
