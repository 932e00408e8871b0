/*
 * Builds the main window's 16-colour BMP from a given picture. MakeMainPicture checks the default
 * BMP's layout and gathers the colours outside the artwork area. It lays the picture on black at
 * its fitted place and has ChoosePalette pick 16 colours that keep those. Indices then maps every
 * pixel, and Encoded writes palette and rows behind the default's own headers, which it copies
 * unchanged. So the layout check must pass first, or width, height and offsets in the copied
 * headers would not match the written rows.
 */
#include "MainPicture.h"

#include "ColourReduction.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace artwork {
namespace {

constexpr int PaletteSize = 16;
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
// Opaque black; it also fills unused palette entries.
constexpr QRgb Background = 0xff000000;

std::uint32_t Read32(const QByteArray &data, int at) {
    return qFromLittleEndian<std::uint32_t>(data.constData() + at);
}

std::uint16_t Read16(const QByteArray &data, int at) {
    return qFromLittleEndian<std::uint16_t>(data.constData() + at);
}

// The layout every skin picture has: BITMAPINFOHEADER, 4 bits a pixel, no
// compression, 16 palette entries right after the headers, rows bottom-up.
bool IsSixteenColourBmp(const QByteArray &data, const QImage &image) {
    if (data.size() < FileHeaderSize + InfoHeaderSize || !data.startsWith("BM") || image.isNull())
        return false;
    // Bytes in a row, rounded up to a multiple of 4. Example: width 512 at 4 bits gives (2048 +
    // 31) / 32 * 4 = 256.
    const int stride = (image.width() * 4 + 31) / 32 * 4;
    // Header fields: info-header size at 14, width at 18, height at 22 (positive, so rows run
    // bottom-up), bits per pixel at 28, compression at 30, and the pixel-data offset at 10, which
    // must be 14 + 40 + 64 = 118; the file must end right after the rows.
    return Read32(data, 14) == InfoHeaderSize && int(Read32(data, 18)) == image.width() &&
           int(Read32(data, 22)) == image.height() && Read16(data, 28) == 4 &&
           Read32(data, 30) == 0 &&
           Read32(data, 10) == FileHeaderSize + InfoHeaderSize + PaletteSize * 4 &&
           data.size() == int(Read32(data, 10)) + stride * image.height();
}

// The picture at its place in the artwork area, on the background.
QImage LaidOut(const QImage &picture, QRect place) {
    QImage canvas(place.size(), QImage::Format_RGB32);
    canvas.fill(Background);
    QPainter painter(&canvas);
    // Premultiplied so that transparent parts blend onto the black canvas; the aspect can be
    // ignored because FittedPlace already kept it.
    painter.drawImage(0, 0,
                      picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return canvas;
}

int IndexOf(const std::vector<QRgb> &palette, QRgb colour) {
    return NearestIndex(palette, qRed(colour), qGreen(colour), qBlue(colour));
}

// Palette index of every pixel of the whole picture.
std::vector<std::uint8_t> Indices(const QImage &kept, const QImage &laidOut, QRect place,
                                  const std::vector<QRgb> &palette) {
    const std::vector<std::uint8_t> dithered = DitherToPalette(laidOut, palette);
    // Black is among the kept colours, so this finds it exactly.
    const auto background = std::uint8_t(IndexOf(palette, Background));
    std::vector<std::uint8_t> indices(std::size_t(kept.width()) * std::size_t(kept.height()));
    for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
            std::uint8_t &index =
                indices[std::size_t(y) * std::size_t(kept.width()) + std::size_t(x)];
            // laidOut is only the size of the place, so its index counts from the place's corner.
            if (place.contains(x, y))
                index = dithered[std::size_t(y - place.top()) * std::size_t(place.width()) +
                                 std::size_t(x - place.left())];
            else if (ArtworkArea.contains(x, y))
                index = background;
            else
                index = std::uint8_t(IndexOf(palette, kept.pixel(x, y)));
        }
    }
    return indices;
}

QByteArray Encoded(const QByteArray &defaultBmp, int width, int height,
                   const std::vector<QRgb> &palette, const std::vector<std::uint8_t> &indices) {
    // The 54 header bytes are the default's own; they hold because the result has the default's
    // size and layout.
    QByteArray data = defaultBmp.left(FileHeaderSize + InfoHeaderSize);
    for (int i = 0; i < PaletteSize; ++i) {
        const QRgb colour = i < int(palette.size()) ? palette[std::size_t(i)] : Background;
        // Palette entries are stored as blue, green, red, then a zero byte.
        const char entry[4] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), 0};
        data.append(entry, 4);
    }
    const int stride = (width * 4 + 31) / 32 * 4;
    // Rows are written bottom-up, as the positive height in the header requires.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const int index = indices[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // Two pixels per byte, the even one in the high nibble. Example: indices 3 then 10
            // give 0x3A; padding bytes stay zero.
            row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        data.append(row);
    }
    return data;
}

} // namespace

QRect FittedPlace(QSize picture) {
    // Example: an 800 x 600 picture fits at 509 x 381 (bound by width) and is placed at (1, 38).
    // expandedTo keeps a very thin picture from scaling to zero.
    const QSize size =
        picture.scaled(ArtworkArea.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(ArtworkArea.topLeft() + QPoint((ArtworkArea.width() - size.width()) / 2,
                                                (ArtworkArea.height() - size.height()) / 2),
                 size);
}

QByteArray MakeMainPicture(const QImage &picture, const QByteArray &defaultBmp, QString *failure) {
    const QImage kept = QImage::fromData(defaultBmp, "BMP");
    // The containment test also keeps the pixel loops here and in Indices inside the default
    // picture.
    if (!IsSixteenColourBmp(defaultBmp, kept) || !kept.rect().contains(ArtworkArea)) {
        *failure = "the default main picture is not a 16-colour BMP with room for the artwork area";
        return {};
    }
    std::vector<QRgb> keptColours;
    for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
            if (!ArtworkArea.contains(x, y))
                keptColours.push_back(kept.pixel(x, y));
        }
    }
    std::sort(keptColours.begin(), keptColours.end());
    keptColours.erase(std::unique(keptColours.begin(), keptColours.end()), keptColours.end());
    // Black joins the kept colours so the background around the fitted picture stays exact;
    // ChoosePalette drops it if it is already there.
    keptColours.push_back(Background);
    const QRect place = FittedPlace(picture.size());
    const QImage laidOut = LaidOut(picture, place);
    const std::vector<QRgb> palette = ChoosePalette(laidOut, keptColours, PaletteSize);
    return Encoded(defaultBmp, kept.width(), kept.height(), palette,
                   Indices(kept, laidOut, place, palette));
}

} // namespace artwork
