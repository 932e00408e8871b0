// The release maker's picture is read whole or refused: a PNG or JPEG cut
// short or damaged is told apart from a whole one by its structure, and a
// picture too large to decode is refused from its header alone.
#include "PictureReading.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using artwork::DamageOf;
using artwork::ReadWholePicture;

namespace {

QImage Gradient() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    return image;
}

QByteArray Encoded(const char *format, bool progressive = false) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(Gradient()));
    return buffer.data();
}

void PutBigEndian32(QByteArray &bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// The PNG with one byte of its first IDAT chunk's data changed; with
// fixChecksum the chunk's CRC is made to match again.
QByteArray PngWithIdatByteChanged(bool fixChecksum) {
    QByteArray png = Encoded("png");
    const qsizetype type = png.indexOf("IDAT");
    const quint32 length = quint8(png[type - 4]) << 24 | quint8(png[type - 3]) << 16 |
                           quint8(png[type - 2]) << 8 | quint8(png[type - 1]);
    png[type + 4 + length / 2] = char(png[type + 4 + length / 2] ^ 0x5A);
    if (fixChecksum)
        PutBigEndian32(png, type + 4 + length,
                       quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + type), 4 + length)));
    return png;
}

// The JPEG whose frame header claims width x height.
QByteArray JpegClaiming(int width, int height) {
    QByteArray jpeg = Encoded("jpeg");
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 5] = char(height >> 8), jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8), jpeg[frame + 8] = char(width);
    return jpeg;
}

// A PNG of width x height whose header is all there is before IEND.
QByteArray PngClaiming(int width, int height) {
    QByteArray png = Encoded("png");
    PutBigEndian32(png, 16, quint32(width));
    PutBigEndian32(png, 20, quint32(height));
    PutBigEndian32(png, 29, quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17)));
    return png;
}

} // namespace

TEST(PictureReading, DamageOfWholeAndBrokenPictures) {
    const QByteArray png = Encoded("png"), jpeg = Encoded("jpeg"), progressive = Encoded("jpeg", true);
    const QString pngCut = "its PNG data ends before the end chunk";
    const QString jpegCut = "its JPEG data ends before the end marker";
    // (case, bytes, damage said)
    const struct {
        const char *name;
        QByteArray bytes;
        QString damage;
    } rows[] = {
        {"whole PNG", png, ""},
        {"whole JPEG", jpeg, ""},
        {"whole progressive JPEG", progressive, ""},
        {"PNG with bytes after its end", png + "trailing", ""},
        {"JPEG with bytes after its end", jpeg + "trailing", ""},
        {"not a picture", "just some text\n", ""},
        {"PNG cut in half", png.left(png.size() / 2), pngCut},
        {"PNG without its end chunk", png.left(png.size() - 12), pngCut},
        {"PNG cut inside a chunk header", png.left(png.size() - 6), pngCut},
        {"PNG with a data byte changed", PngWithIdatByteChanged(false), "its IDAT chunk fails its checksum"},
        {"JPEG cut in half", jpeg.left(jpeg.size() / 2), jpegCut},
        {"JPEG without its end marker", jpeg.left(jpeg.size() - 2), jpegCut},
        {"progressive JPEG cut after its first scan", progressive.left(progressive.indexOf("\xFF\xDA", 300) + 1),
         jpegCut},
        {"JPEG cut in its headers", jpeg.left(30), jpegCut},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DamageOf(row.bytes), row.damage);
    }
}

TEST(PictureReading, ReadsWholePicturesAndRefusesTheRest) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray jpeg = Encoded("jpeg");
    // (case, file content, the refusal's start; empty: read)
    const struct {
        const char *name;
        QByteArray bytes;
        QString refusal;
    } rows[] = {
        {"whole PNG", Encoded("png"), ""},
        {"whole JPEG", jpeg, ""},
        {"text", "not a picture\n", "cannot be read as a picture ("},
        {"JPEG cut short", jpeg.left(jpeg.size() * 2 / 3),
         "is damaged or cut short (its JPEG data ends before the end marker)"},
        {"PNG whose data is damaged under a matching checksum", PngWithIdatByteChanged(true),
         "is damaged or cut short ("},
        {"PNG of 20000 x 20000", PngClaiming(20000, 20000),
         "is 20000 x 20000 pixels, too large to decode safely; the largest taken is 64 megapixels (8192 x 8192)"},
        {"JPEG of 9000 x 8000", JpegClaiming(9000, 8000), "is 9000 x 8000 pixels, too large to decode safely"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath("picture");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        file.close();
        QString refusal;
        const QImage picture = ReadWholePicture(path, &refusal);
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(picture.size(), QSize(64, 48)) << refusal.toStdString();
        } else {
            EXPECT_TRUE(picture.isNull());
            EXPECT_TRUE(refusal.startsWith(row.refusal)) << refusal.toStdString();
        }
    }
}

TEST(PictureReading, TheLargestPictureIsDecodedAndAShortScanRefused) {
    // 8192 x 8192 passes the size check; its scan holds a 64 x 48 picture's
    // data only, which the decoder would fill with grey.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("edge.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JpegClaiming(8192, 8192));
    file.close();
    QString refusal;
    EXPECT_TRUE(ReadWholePicture(file.fileName(), &refusal).isNull());
    EXPECT_EQ(refusal, "is damaged or cut short (Corrupt JPEG data: premature end of data segment)");
}
