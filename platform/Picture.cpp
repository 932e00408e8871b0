/*
 * Holds two small painted widgets and a helper that reports pointer movements. Picture paints a
 * pixmap at the pixmap's own size; Shape paints a rectangle with a one-pixel outline. Both accept
 * mouse moves, so the moves do not reach the parent. OnPointerMove fits a widget, and a scroll
 * area's viewport as well, with an event filter that runs a handler on every move.
 */
#include "Picture.h"

#include "Application.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

Picture::Picture(QWidget *parent, int left, int top, const QPixmap &pixmap)
    : QWidget(parent), pixmap_(pixmap) {
    setMouseTracking(true);
    // The widget takes its size from the pixmap.
    setGeometry(left, top, pixmap.width(), pixmap.height());
}

void Picture::SetPixmap(const QPixmap &pixmap) {
    pixmap_ = pixmap;
    // The widget follows the new pixmap's size.
    resize(pixmap.size());
    update();
}

void Picture::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

void Picture::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (onPointerMove_)
        Guard(onPointerMove_);
}

Shape::Shape(QWidget *parent, QRect geometry, QColor fill, QColor outline)
    : QWidget(parent), fill_(fill), outline_(outline) {
    setMouseTracking(true);
    setGeometry(geometry);
}

void Shape::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The outline colour fills the whole rectangle, then the fill covers it inset by 1 px on each
    // side; a 10x6 shape gets an 8x4 fill.
    painter.fillRect(rect(), outline_);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

void Shape::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
}

namespace {

class PointerMoveFilter : public QObject {
  public:
    PointerMoveFilter(QObject *parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Other events pass through untouched.
        if (event->type() != QEvent::MouseMove)
            return false;
        auto *move = static_cast<QMouseEvent *>(event);
        if (handler_)
            Guard(handler_);
        // With a button held the control still needs the movement (dragging
        // a scroll bar or selecting); otherwise it stops here.
        if (move->buttons() != Qt::NoButton)
            return false;
        move->accept();
        return true;
    }

  private:
    std::function<void()> handler_;
};

void Attach(QWidget *widget, const std::function<void()> &handler) {
    widget->setMouseTracking(true);
    // The filter is parented to the widget, so it is destroyed together with it.
    widget->installEventFilter(new PointerMoveFilter(widget, handler));
}

} // namespace

void OnPointerMove(QWidget *widget, std::function<void()> handler) {
    Attach(widget, handler);
    // A scroll area receives its mouse events on its viewport, so the filter goes there as well.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        Attach(area->viewport(), handler);
}

} // namespace platform
