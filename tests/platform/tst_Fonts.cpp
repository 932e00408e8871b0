// The fonts come from the program itself: run with a font configuration that
// lists no folder, so the machine offers none.
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QStringDecoder>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(Fonts, TheMachineOffersNoFontOfItsOwnHere) {
    platform::ArialFont(12, false);
    QStringList families = QFontDatabase::families();
    // Qt's own generic names stand for whatever font serves them.
    for (const char *generic : {"Monospace", "Sans Serif", "Serif"})
        families.removeAll(generic);
    EXPECT_EQ(families.join(", ").toStdString(), "DejaVu Sans Mono, Liberation Sans");
}

TEST(Fonts, CaptionFontsAreLiberationSansInBothWeights) {
    struct Case {
        QFont font;
        bool bold;
    };
    for (const Case &c :
         {Case{platform::ArialFont(12, true), true}, Case{platform::ArialFont(12, false), false},
          Case{platform::SansSerifFont(11, true), true},
          Case{platform::SansSerifFont(11, false), false}}) {
        const QFontInfo info(c.font);
        EXPECT_EQ(info.family(), "Liberation Sans");
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(QFontDatabase::styleString(info), c.bold ? "Bold" : "Regular");
    }
}

TEST(Fonts, FixedFontHasEveryWindows1252GlyphInOneColumnWidth) {
    const QFont font = platform::FixedFont(12);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans Mono");
    // The glyphs themselves, as the font holds them (text shaping would
    // give the soft hyphen no width).
    const QRawFont raw = QRawFont::fromFont(font);
    const auto advance = [&raw](const QString &text) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        return glyphs.size() == 1 && glyphs[0] != 0 ? raw.advancesForGlyphIndexes(glyphs)[0].x()
                                                    : -1.0;
    };
    const qreal column = advance("M");
    ASSERT_GT(column, 0);
    QStringDecoder decode("windows-1252");
    for (int byte = 0x20; byte <= 0xff; ++byte) {
        const char raw = static_cast<char>(byte);
        const QString text = decode(QByteArrayView(&raw, 1));
        // Five byte values are unassigned in the code page; they have no glyph to check.
        if (text.size() != 1 || text[0].category() == QChar::Other_Control)
            continue;
        SCOPED_TRACE(byte);
        EXPECT_EQ(advance(text), column);
    }
}

} // namespace
