// Reducing a picture to 16 colours: the kept colours stay exact, flat
// colours come out exact, and dithering keeps a gradient's brightness.
#include "ColourReduction.h"

#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

using artwork::ChoosePalette;
using artwork::DitherToPalette;

namespace {

const std::vector<QRgb> Kept = {qRgb(0, 0, 0),       qRgb(8, 11, 28),     qRgb(14, 21, 50),
                                qRgb(22, 35, 80),    qRgb(186, 210, 244), qRgb(255, 255, 255),
                                qRgb(234, 236, 242), qRgb(192, 192, 192), qRgb(140, 145, 160),
                                qRgb(70, 74, 88)};

bool Holds(const std::vector<QRgb> &palette, QRgb colour) {
    return std::find(palette.begin(), palette.end(), colour) != palette.end();
}

// Stripes of flat colours, a pixel of a blend at each border.
QImage Stripes(const std::vector<QRgb> &colours, int width = 30) {
    QImage image(width * int(colours.size()), 20, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        const QRgb colour = colours[std::size_t(x / width)];
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(x, y, colour);
    }
    for (std::size_t i = 1; i < colours.size(); ++i) {
        const QRgb a = colours[i - 1], b = colours[i];
        const QRgb blend =
            qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(int(i) * width, y, blend);
    }
    return image;
}

} // namespace

TEST(ColourReduction, KeptColoursAndFlatColoursComeOutExact) {
    const std::vector<QRgb> flat = {qRgb(210, 40, 40),  qRgb(40, 70, 200), qRgb(50, 180, 70),
                                    qRgb(230, 200, 40), qRgb(0, 0, 0),     qRgb(255, 255, 255)};
    // (case, kept colours, palette size)
    const struct {
        const char *name;
        std::vector<QRgb> kept;
        int size;
    } cases[] = {
        {"ten kept, six free", Kept, 16}, {"nothing kept", {}, 16}, {"room for just these", {}, 6}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QImage image = Stripes(flat);
        const std::vector<QRgb> palette = ChoosePalette(image, row.kept, row.size);
        EXPECT_LE(int(palette.size()), row.size);
        for (QRgb colour : row.kept)
            EXPECT_TRUE(Holds(palette, colour)) << std::hex << colour;
        for (QRgb colour : flat)
            EXPECT_TRUE(Holds(palette, colour)) << std::hex << colour;
        const std::vector<std::uint8_t> indices = DitherToPalette(image, palette);
        for (int x = 0; x < image.width(); ++x) {
            if (x % 30 < 4 || x % 30 > 26) // a blended border, and the error it carries on
                continue;
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(palette[indices[std::size_t(y * image.width() + x)]], image.pixel(x, y))
                    << "at " << x << ", " << y;
        }
    }
}

TEST(ColourReduction, ManyColoursGetAtMostTheRoomLeftAndKeepTheirBrightness) {
    // A grey ramp: every grey lies between black and white, which are kept,
    // so dithering can give each its brightness.
    QImage ramp(256, 64, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 64; ++y)
            ramp.setPixel(x, y, qRgb(x, x, x));
    }
    const std::vector<QRgb> chosen = ChoosePalette(ramp, Kept, 16);
    EXPECT_EQ(chosen.size(), 16u);
    EXPECT_TRUE(std::equal(Kept.begin(), Kept.end(), chosen.begin()));
    // Even in black and white alone, over blocks of 16 x 16 the dithered
    // brightness follows the picture's.
    const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    const std::vector<std::uint8_t> indices = DitherToPalette(ramp, palette);
    const auto brightness = [](QRgb colour) {
        return qRed(colour) + qGreen(colour) + qBlue(colour);
    };
    for (int bx = 0; bx < 256; bx += 16) {
        for (int by = 0; by < 64; by += 16) {
            double wanted = 0, got = 0;
            for (int x = bx; x < bx + 16; ++x) {
                for (int y = by; y < by + 16; ++y) {
                    wanted += brightness(ramp.pixel(x, y));
                    got += brightness(palette[indices[std::size_t(y * 256 + x)]]);
                }
            }
            EXPECT_NEAR(got / 256 / 3, wanted / 256 / 3, 6) << "block at " << bx << ", " << by;
        }
    }
}

TEST(ColourReduction, AnEmptyPictureGetsTheKeptColoursOnly) {
    EXPECT_EQ(ChoosePalette(QImage(), Kept, 16), Kept);
}
