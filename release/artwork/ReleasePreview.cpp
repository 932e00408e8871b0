// Draws a release's main window as a receiver will see it, without a display
// (scripts/make-release --preview), from the same window code the program
// runs: the release's install.ini gives the title lines, and the picture is
// the one the release's own program carries.
//
//   qvx_release_preview RELEASE_FOLDER OUTPUT.png
//
// Exit 2 with one line on stderr when the release's program or picture
// cannot be read, or the PNG cannot be written.
#include "config/LoadConfiguration.h"
#include "platform/Application.h"
#include "platform/Picture.h"
#include "ui/MainWindow.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <string>

namespace {

// The headers of the default main picture (size, depth, palette size) are
// those of any picture put in its place, so they find it in a program.
constexpr int HeaderSize = 54;

int Fail(const QString &why) {
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return 2;
}

// The main picture inside the program file, or a null pixmap.
QPixmap PictureInProgram(const QString &program, QString *failure) {
    QFile defaultFile(":/artwork/MainPicture.bmp");
    QFile programFile(program);
    if (!defaultFile.open(QIODevice::ReadOnly) || !programFile.open(QIODevice::ReadOnly)) {
        *failure = "cannot read " + program;
        return {};
    }
    const QByteArray defaultPicture = defaultFile.readAll();
    const QByteArray bytes = programFile.readAll();
    const QByteArray headers = defaultPicture.left(HeaderSize);
    const qsizetype at = bytes.indexOf(headers);
    if (at < 0 || bytes.indexOf(headers, at + 1) >= 0) {
        *failure = program + " does not hold exactly one main picture";
        return {};
    }
    QPixmap picture;
    if (!picture.loadFromData(bytes.mid(at, defaultPicture.size()), "BMP"))
        *failure = "the main picture in " + program + " cannot be read";
    return picture;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RELEASE_FOLDER OUTPUT.png\n", argv[0]);
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/";
    QString failure;
    const QPixmap picture =
        PictureInProgram(QString::fromStdString(folder + "qvx-installer"), &failure);
    if (picture.isNull())
        return Fail(failure);

    MainWindow window;
    config::LoadConfigurationFrom(folder, window);
    window.backgroundPicture->SetPixmap(picture);
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!window.grab().save(output, "PNG"))
        return Fail("cannot write " + output);
    return 0;
}
