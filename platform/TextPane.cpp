#include "TextPane.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QTextCursor>
#include <cmath>

namespace platform {
namespace {

// Layouts place glyphs in 1/64 pixel steps.
constexpr qreal kSameWidth = 1.0 / 64;

// How far ch moves the text on when it stands between two other characters,
// which is where the layout's own rules (a hidden soft hyphen) apply.
qreal AdvanceInLine(const QFontMetricsF &metrics, QChar ch) {
    return metrics.horizontalAdvance(QStringLiteral("x") + ch + QStringLiteral("x")) -
           metrics.horizontalAdvance(QStringLiteral("xx"));
}

} // namespace

TextPane::TextPane(QWidget *parent) : QPlainTextEdit(parent) {}

void TextPane::SetText(const QString &text) {
    text_ = text;
    QString shown = text;
    for (QChar &ch : shown)
        ch = Shown(ch);
    setPlainText(shown);
}

QChar TextPane::Shown(QChar ch) const {
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\t'))
        return ch;
    const auto known = shown_.constFind(ch.unicode());
    if (known != shown_.constEnd())
        return QChar(*known);
    const QFontMetricsF metrics(font());
    const qreal advance = AdvanceInLine(metrics, ch);
    const bool fixedPitch = QFontInfo(font()).fixedPitch();
    const qreal column = metrics.horizontalAdvance(QLatin1Char(' '));
    const bool oneColumn = fixedPitch ? std::abs(advance - column) < kSameWidth : advance > 0;
    const QChar result = oneColumn ? ch : StandIn(ch);
    shown_.insert(ch.unicode(), result.unicode());
    return result;
}

QChar TextPane::StandIn(QChar ch) const {
    if (ch == QChar(0x00AD))
        return QLatin1Char('-');
    if (ch.category() == QChar::Other_Control)
        return QLatin1Char(' ');
    return QLatin1Char('?');
}

QMimeData *TextPane::createMimeDataFromSelection() const {
    // The document holds stand-ins one for one, so a selection's positions
    // are positions in the text as handed over.
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(
        text_.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
    return data;
}

void TextPane::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    shown_.clear();
    if (!text_.isEmpty())
        SetText(text_);
}

} // namespace platform
