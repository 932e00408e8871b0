/*
 * Draws a single-line caption in its own colour, with ampersands turned into accelerators. Text
 * and colour changes only schedule a repaint through update. While autoSize_ holds, each text
 * change also resizes the widget to the measured text. Mouse moves and presses are accepted and
 * passed to optional handlers.
 */
#include "Label.h"

#include "Application.h"
#include "Text.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

Label::Label(QWidget *parent, int left, int top, const std::string &text, const QFont &font,
             QColor colour)
    : QWidget(parent), colour_(colour) {
    setFont(font);
    // Tracking delivers moves without a button held, which feeds onPointerMove_.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    move(left, top);
    // Assigned directly rather than through SetText: an empty initial text equals the empty text_,
    // so SetText would return before fitting.
    text_ = text;
    ShowText();
}

void Label::SetText(const std::string &text) {
    if (text == text_)
        return;
    text_ = text;
    ShowText();
}

void Label::ShowText() {
    if (autoSize_)
        FitToText();
    update();
}

void Label::FitToText() {
    const QFontMetrics metrics(font());
    // Measuring with TextShowMnemonic, as paintEvent draws, leaves the ampersand of "&File" out of
    // the width.
    const QSize size = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, ToDisplay(text_));
    // The height comes from the font metrics, so empty text still keeps one line's height.
    resize(std::max(size.width(), 0), metrics.height());
}

void Label::SetFixedBox(int width, int height) {
    // Auto-sizing stays off from here, so later text changes never resize the label.
    autoSize_ = false;
    resize(width, height);
}

void Label::SetRightAligned(bool on) {
    rightAligned_ = on;
    update();
}

void Label::SetColour(QColor colour) {
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void Label::paintEvent(QPaintEvent *) {
    ++paintCount_;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(colour_);
    const int align = (rightAligned_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    painter.drawText(rect(), align | Qt::TextSingleLine | Qt::TextShowMnemonic, ToDisplay(text_));
}

void Label::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (onPointerMove_)
        Guard(onPointerMove_);
}

void Label::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (onPress_)
        Guard(onPress_);
}

void Label::mouseDoubleClickEvent(QMouseEvent *event) {
    // Passing the second press of a double click on makes every press reach onPress_.
    mousePressEvent(event);
}

} // namespace platform
