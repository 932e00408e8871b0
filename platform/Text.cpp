#include "Text.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

// Windows-1252 characters 0x80-0x9F; 0 marks the five undefined ones.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Where a multi-byte UTF-8 sequence begins at the end of the bytes and is cut
// short (what a value cut to its buffer can end with); bytes.size() when the
// bytes end in no such sequence.
std::size_t CutSequenceStart(const std::string &bytes) {
    std::size_t start = bytes.size();
    while (start > 0 && bytes.size() - start < 3 &&
           (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return bytes.size();
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t present = bytes.size() - (start - 1);
    return length > 1 && lead < 0xF8 && present < length ? start - 1 : bytes.size();
}

bool IsAscii(const std::string &bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<QString> DecodedUtf8(const std::string &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString FromCp1252(const std::string &bytes) {
    QString text;
    text.resize(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t unit = byte;
        if (byte >= 0x80 && byte <= 0x9F && kCp1252High[byte - 0x80] != 0)
            unit = kCp1252High[byte - 0x80];
        text[static_cast<qsizetype>(i)] = QChar(unit);
    }
    return text;
}

QString ToDisplay(const std::string &bytes) {
    if (std::optional<QString> text = DecodedUtf8(bytes))
        return *text;
    // A UTF-8 text cut inside its last character is still UTF-8: the cut-off
    // tail is dropped. Text whose whole rest is ASCII gives no sign of UTF-8,
    // so its last byte keeps its Windows-1252 meaning.
    const std::string whole = bytes.substr(0, CutSequenceStart(bytes));
    if (whole.size() < bytes.size() && !IsAscii(whole))
        if (std::optional<QString> text = DecodedUtf8(whole))
            return *text;
    return FromCp1252(bytes);
}

std::string FromDisplay(const QString &text) {
    return text.toStdString();
}

} // namespace platform
