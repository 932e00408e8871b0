#pragma once
// A picture shown at its natural size, and a filled rectangle with a
// one-pixel outline. Both swallow pointer movements they have no handler for.
#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace platform {

class Picture : public QWidget {
  public:
    Picture(QWidget *parent, int left, int top, const QPixmap &pixmap);
    void OnPointerMove(std::function<void()> handler) { onPointerMove_ = std::move(handler); }
    // Shows another picture in the same place, at the new picture's size.
    void SetPixmap(const QPixmap &pixmap);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    QPixmap pixmap_;
    std::function<void()> onPointerMove_;
};

class Shape : public QWidget {
  public:
    Shape(QWidget *parent, QRect geometry, QColor fill, QColor outline);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    QColor fill_;
    QColor outline_;
};

// Gives any widget (and the viewport of a scroll area) the rule of the
// borderless windows: a pointer movement over it runs the handler, or nothing
// when the handler is empty, and never reaches the window beneath.
void OnPointerMove(QWidget *widget, std::function<void()> handler);

} // namespace platform
