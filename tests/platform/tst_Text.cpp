/*
 * Checks platform::ToDisplay, which decodes bytes as UTF-8 when they are valid UTF-8, including
 * UTF-8 whose last character is cut short, and otherwise maps every byte through Windows-1252. It
 * also checks that ProgressBar keeps only the low 16 bits of a set position and shows any value
 * above the maximum as full.
 */
#include "platform/ProgressBar.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Text, DisplayDecodesUtf8OrFallsBackToCp1252) {
    EXPECT_EQ(platform::ToDisplay("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    // 0xE9 followed by a space is invalid UTF-8, so Windows-1252 applies: 0xE9 is "é" and 0x80 is
    // "€".
    EXPECT_EQ(platform::ToDisplay("caf\xe9 \x80"), QString::fromUtf16(u"caf\u00e9 \u20ac"));
    // Every byte one character, also where UTF-8 would merge them.
    EXPECT_EQ(platform::FromCp1252("\xc3\xa9\x81").size(), 3);
    // Windows-1252 maps each byte on its own, so byte 0xCD becomes U+00CD at index 1.
    EXPECT_EQ(platform::FromCp1252("\xc9\xcd\xbb")[1], QChar(0x00CD));
}

TEST(Text, UTF8CutInsideItsLastCharacterStaysUTF8) {
    const std::string muller = "M\xc3\xbcller ";
    const struct {
        const char *what;
        std::string bytes;
        QString shown;
    } rows[] = {
        {"two-byte character cut", muller + "\xc3", QString::fromUtf16(u"M\u00fcller ")},
        {"three-byte character cut after one byte", muller + "\xe2",
         QString::fromUtf16(u"M\u00fcller ")},
        {"three-byte character cut after two", muller + "\xe2\x82",
         QString::fromUtf16(u"M\u00fcller ")},
        {"four-byte character cut after three", muller + "\xf0\x9f\x98",
         QString::fromUtf16(u"M\u00fcller ")},
        {"whole character kept", muller + "\xe2\x82\xac",
         QString::fromUtf16(u"M\u00fcller \u20ac")},
        // No other sign of UTF-8: the last byte keeps its Windows-1252 meaning.
        {"ASCII then a lone lead byte", "Muller \xc3", QString::fromUtf16(u"Muller \u00c3")},
        // Invalid before the end: Windows-1252 throughout.
        {"invalid byte before a cut", "M\xfcller \xc3\xbc\xc3",
         QString::fromUtf16(u"M\u00fcller \u00c3\u00bc\u00c3")},
        {"stray continuation byte at the end", muller + "\xbc",
         QString::fromUtf16(u"M\u00c3\u00bcller \u00bc")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::ToDisplay(row.bytes), row.shown);
    }
}

// Position is the low 16 bits of the value set: 65536 + 5 gives 5, -1 gives 65535 and 70000 gives
// 70000 - 65536 = 4464. Any stored position above the maximum of 100 is shown as 100.
TEST(ProgressBar, TakesLow16BitsAndShowsOverflowAsFull) {
    platform::ProgressBar bar(nullptr, QRect(0, 0, 100, 10), 0, 100, 50);
    const struct {
        int set, position, shown;
    } rows[] = {{0, 0, 0},         {37, 37, 37},     {100, 100, 100},   {101, 101, 100},
                {65536 + 5, 5, 5}, {-1, 65535, 100}, {70000, 4464, 100}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.set);
        bar.SetPosition(row.set);
        EXPECT_EQ(bar.Position(), row.position);
        EXPECT_EQ(bar.value(), row.shown);
    }
}
