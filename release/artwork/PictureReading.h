#pragma once
// Reading the release maker's picture (scripts/make-release --artwork) whole
// or not at all: Qt's readers hand back what they could decode of a JPEG cut
// short, and a release would ship a window half grey.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace artwork {

// The largest picture decoded: 64 megapixels (8192 x 8192) are 256 MB as
// 32-bit pixels, Qt's own allocation limit for one image.
inline constexpr qint64 LargestPixels = 8192LL * 8192;

// Why the bytes of a PNG or JPEG do not hold a whole picture (cut short, or a
// PNG chunk that fails its checksum), or an empty text when they do or are of
// another format. Only the file's structure is read; nothing is decoded.
QString DamageOf(const QByteArray &bytes);

// The picture at path, turned upright as its orientation tag says, or a null
// image with *refusal set to a text that completes "PICTURE ...": not a
// picture, damaged or cut short, or too large to decode safely.
QImage ReadWholePicture(const QString &path, QString *refusal);

} // namespace artwork
