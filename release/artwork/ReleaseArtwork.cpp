// Makes a release's main-window picture from a picture of the release
// maker's (scripts/make-release --artwork).
//
//   qvx_release_artwork PICTURE OUTPUT.bmp
//
// PICTURE is a PNG or JPEG (what Qt's image readers take), turned upright as
// its orientation tag says. The output is a BMP of exactly the size of the
// program's default main picture (see MainPicture.h). A picture that cannot
// be read, is damaged or cut short, is too large to decode safely or is
// smaller than 16 x 16 ends the tool with exit 2 and one line on stderr
// saying why, completing "PICTURE ..."; nothing is written then.
#include "MainPicture.h"
#include "PictureReading.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

constexpr int SmallestSide = 16;

int Refuse(const QString &why) {
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE OUTPUT.bmp\n", argv[0]);
        return 1;
    }
    QString refusal;
    const QImage picture = artwork::ReadWholePicture(QString::fromLocal8Bit(argv[1]), &refusal);
    if (picture.isNull())
        return Refuse(refusal);
    if (picture.width() < SmallestSide || picture.height() < SmallestSide)
        return Refuse(QString("is %1 x %2 pixels; the smallest picture taken is %3 x %3")
                          .arg(picture.width())
                          .arg(picture.height())
                          .arg(SmallestSide));

    QFile defaultFile(":/artwork/MainPicture.bmp");
    if (!defaultFile.open(QIODevice::ReadOnly))
        return Refuse("cannot be used: the program's main picture is missing from this tool");
    QString failure;
    const QByteArray made = artwork::MakeMainPicture(picture, defaultFile.readAll(), &failure);
    if (made.isEmpty())
        return Refuse("cannot be used: " + failure);
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(made) != made.size() || !output.commit())
        return Refuse("cannot be used: " + output.errorString());
    return 0;
}
