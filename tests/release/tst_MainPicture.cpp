// The main picture made from a release maker's picture: same length as the
// default, the parts outside the artwork area unchanged, the picture fitted
// with its aspect kept and centred on black.
#include "MainPicture.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <set>

using artwork::ArtworkArea;
using artwork::FittedPlace;
using artwork::MakeMainPicture;

namespace {

QByteArray DefaultPicture() {
    QFile file(":/artwork/MainPicture.bmp");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(MainPicture, FittedPlaces) {
    // (picture size, place in the window)
    const struct {
        QSize picture;
        QRect place;
    } rows[] = {
        {{400, 200}, {1, 102, 509, 254}},  // wide: full width, centred in height
        {{16, 16}, {63, 37, 384, 384}},    // square, scaled up: full height
        {{509, 384}, ArtworkArea},         // the area's own size
        {{5090, 3840}, ArtworkArea},       // ten times it
        {{3000, 16}, {1, 228, 509, 2}},    // a thin strip keeps its aspect
        {{16, 100000}, {255, 37, 1, 384}}, // never narrower than a pixel
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.picture.width() << " x " << row.picture.height());
        EXPECT_EQ(FittedPlace(row.picture), row.place);
    }
}

TEST(MainPicture, KeepsEverythingOutsideTheAreaAndFillsItWithThePicture) {
    const QByteArray defaultBmp = DefaultPicture();
    QImage picture(400, 200, QImage::Format_ARGB32);
    picture.fill(qRgb(210, 40, 40));
    for (int x = 0; x < 400; ++x) {
        for (int y = 0; y < 20; ++y)
            picture.setPixel(x, y, qRgb(230, 200, 40));
        for (int y = 180; y < 200; ++y)
            picture.setPixel(x, y, qRgba(255, 255, 255, 0)); // transparent white: black shows
    }
    QString failure;
    const QByteArray made = MakeMainPicture(picture, defaultBmp, &failure);
    ASSERT_EQ(made.size(), defaultBmp.size()) << failure.toStdString();
    EXPECT_EQ(made.left(54), defaultBmp.left(54));

    const QImage before = QImage::fromData(defaultBmp, "BMP");
    const QImage after = QImage::fromData(made, "BMP");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LE(after.colorCount(), 16);
    std::set<QRgb> colours;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (!ArtworkArea.contains(x, y)) {
                ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << "at " << x << ", " << y;
            }
            colours.insert(after.pixel(x, y));
        }
    }
    EXPECT_LE(colours.size(), 16u);
    // (point in the window, colour): the picture lies in rows 102-355.
    const struct {
        QPoint at;
        QRgb colour;
    } points[] = {{{255, 60}, qRgb(0, 0, 0)},       {{255, 101}, qRgb(0, 0, 0)},
                  {{255, 106}, qRgb(230, 200, 40)}, {{40, 200}, qRgb(210, 40, 40)},
                  {{500, 200}, qRgb(210, 40, 40)},  {{255, 350}, qRgb(0, 0, 0)},
                  {{255, 400}, qRgb(0, 0, 0)}};
    for (const auto &point : points)
        EXPECT_EQ(after.pixel(point.at), point.colour) << point.at.x() << ", " << point.at.y();
}

TEST(MainPicture, RefusesADefaultThatIsNotASixteenColourBmp) {
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray truncated = DefaultPicture();
    truncated.chop(1);
    for (const QByteArray &bad : {QByteArray("BM not a picture"), truncated}) {
        QString failure;
        EXPECT_TRUE(MakeMainPicture(picture, bad, &failure).isEmpty());
        EXPECT_FALSE(failure.isEmpty());
    }
}
