/*
 * Keeps a position reduced to 16 unsigned bits and clamped into range, and draws it as a
 * horizontal bar without text in the widget's style, repainting only when the shown value changes.
 */
#include "ProgressBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

namespace platform {

ProgressBar::ProgressBar(QWidget *parent, QRect geometry, int minimum, int maximum, int position)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
    setGeometry(geometry);
    SetPosition(position);
}

void ProgressBar::SetPosition(int position) {
    // -1 becomes 65535, so it shows as full; 70000 becomes 4464.
    position_ = static_cast<int>(static_cast<unsigned>(position) & 0xFFFFu);
    const int shown = std::clamp(position_, minimum_, maximum_);
    // Moves that leave the shown value alone schedule no paint.
    if (shown == shown_)
        return;
    shown_ = shown;
    update();
}

void ProgressBar::paintEvent(QPaintEvent *) {
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = minimum_;
    option.maximum = maximum_;
    option.progress = shown_;
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

} // namespace platform
