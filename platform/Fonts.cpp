#include "Fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QString>
#include <QtGlobal>

namespace platform {
namespace {

// The font file as the program holds it. The fonts are stored uncompressed,
// so the font engine reads them in place and they are never copied into the
// heap; only the parts it reads take memory.
QByteArray EmbeddedFontData(const char *name) {
    const QResource resource(QString::fromLatin1(name));
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

// Registered once, on first use. A font of the same family and style that
// the system has is replaced by the registered one.
void RegisterEmbeddedFonts() {
    static const bool registered = [] {
        for (const char *name : {":/fonts/LiberationSans-Regular.ttf",
                                 ":/fonts/LiberationSans-Bold.ttf", ":/fonts/DejaVuSansMono.ttf"}) {
            if (QFontDatabase::addApplicationFontFromData(EmbeddedFontData(name)) < 0)
                qWarning("embedded font %s could not be loaded", name);
        }
        return true;
    }();
    (void)registered;
}

QFont MakeFont(const QString &family, int pixelHeight, bool bold) {
    RegisterEmbeddedFonts();
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    // Bitmap-like crisp text on painted skins; no hinting surprises between runs.
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

} // namespace

QFont ArialFont(int pixelHeight, bool bold) {
    return MakeFont("Liberation Sans", pixelHeight, bold);
}

QFont SansSerifFont(int pixelHeight, bool bold) {
    return MakeFont("Liberation Sans", pixelHeight, bold);
}

QFont FixedFont(int pixelHeight) {
    QFont font = MakeFont("DejaVu Sans Mono", pixelHeight, false);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

} // namespace platform
