#include "PictureReading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtGlobal>
#include <zlib.h>

namespace artwork {

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

quint32 BigEndian32(const QByteArray &bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// A PNG is whole when its chunks, each checked by its CRC-32, run up to IEND.
QString PngDamage(const QByteArray &bytes) {
    qsizetype at = PngSignature.size();
    while (true) {
        if (bytes.size() - at < 12)
            return "its PNG data ends before the end chunk";
        const qint64 length = BigEndian32(bytes, at);
        if (bytes.size() - at - 12 < length)
            return "its PNG data ends before the end chunk";
        const QByteArray type = bytes.mid(at + 4, 4);
        const auto checked = reinterpret_cast<const Bytef *>(bytes.constData() + at + 4);
        if (crc32(0, checked, uInt(4 + length)) != BigEndian32(bytes, at + 8 + length))
            return "its " + QString::fromLatin1(type.toPercentEncoding()) + " chunk fails its checksum";
        if (type == "IEND")
            return {};
        at += 12 + length;
    }
}

bool IsRestartOrStuffing(quint8 marker) {
    return marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7);
}

// A JPEG is whole when its segments, and the coded data after each start of
// scan, run up to the end-of-image marker. What follows that is not read.
QString JpegDamage(const QByteArray &bytes) {
    const QString cutShort = "its JPEG data ends before the end marker";
    const auto at = [&](qsizetype i) { return quint8(bytes[i]); };
    qsizetype pos = 2;
    while (true) {
        if (pos >= bytes.size())
            return cutShort;
        if (at(pos) != 0xFF)
            return QString("its JPEG data has no marker where one belongs (byte %1)").arg(pos);
        while (pos < bytes.size() && at(pos) == 0xFF) // fill bytes before a marker
            ++pos;
        if (pos >= bytes.size())
            return cutShort;
        const quint8 marker = at(pos++);
        if (marker == 0xD9)
            return {};
        if (marker == 0x01 || IsRestartOrStuffing(marker))
            continue; // markers without a segment
        if (bytes.size() - pos < 2)
            return cutShort;
        const qsizetype length = at(pos) << 8 | at(pos + 1);
        if (length < 2)
            return QString("its JPEG data has a segment of length %1 (byte %2)").arg(length).arg(pos);
        if (bytes.size() - pos < length)
            return cutShort;
        pos += length;
        if (marker != 0xDA)
            continue;
        // Coded data: a 0xFF in it is followed by 0x00 (a stuffed byte), a
        // restart marker or more 0xFF; anything else is the next marker.
        while (true) {
            if (bytes.size() - pos < 2)
                return cutShort;
            if (at(pos) == 0xFF && !IsRestartOrStuffing(at(pos + 1)) && at(pos + 1) != 0xFF)
                break;
            ++pos;
        }
    }
}

// libjpeg fills what a scan lacks with grey and only warns; Qt passes the
// warning on as a message of its JPEG reader's category.
QString *jpegShortfall = nullptr;
QtMessageHandler earlierHandler = nullptr;

void NoteJpegShortfall(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && qstrcmp(context.category, "qt.gui.imageio.jpeg") == 0 &&
        message.contains("premature end", Qt::CaseInsensitive)) {
        if (jpegShortfall->isEmpty())
            *jpegShortfall = message;
        return;
    }
    if (earlierHandler)
        earlierHandler(type, context, message);
}

// Decodes, with a scan that ends before its picture does taken as a failure.
QImage DecodeWhole(QImageReader &reader, QString *shortfall) {
    jpegShortfall = shortfall;
    earlierHandler = qInstallMessageHandler(NoteJpegShortfall);
    QImage picture = reader.read();
    qInstallMessageHandler(earlierHandler);
    jpegShortfall = nullptr;
    return shortfall->isEmpty() ? picture : QImage();
}

} // namespace

QString DamageOf(const QByteArray &bytes) {
    if (bytes.startsWith(PngSignature))
        return PngDamage(bytes);
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return JpegDamage(bytes);
    return {};
}

QImage ReadWholePicture(const QString &path, QString *refusal) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *refusal = "cannot be read (" + file.errorString() + ")";
        return {};
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Room for the largest picture taken, whatever Qt's default limit is.
    reader.setAllocationLimit(int(LargestPixels * 4 / (1024 * 1024)) + 64);
    if (!reader.canRead()) {
        *refusal = "cannot be read as a picture (" + reader.errorString() + ")";
        return {};
    }
    // The size comes from the header: a picture too large to decode is
    // refused before anything of it is decoded.
    const QSize size = reader.size();
    if (qint64(size.width()) * size.height() > LargestPixels) {
        *refusal = QString("is %1 x %2 pixels, too large to decode safely; the largest taken is %3 "
                           "megapixels (8192 x 8192)")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(LargestPixels / (1024 * 1024));
        return {};
    }
    if (const QString damage = DamageOf(bytes); !damage.isEmpty()) {
        *refusal = "is damaged or cut short (" + damage + ")";
        return {};
    }
    QString shortfall;
    const QImage picture = DecodeWhole(reader, &shortfall);
    if (picture.isNull())
        *refusal = "is damaged or cut short (" + (shortfall.isEmpty() ? reader.errorString() : shortfall) + ")";
    return picture;
}

} // namespace artwork
