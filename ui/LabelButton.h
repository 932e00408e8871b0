#pragma once
// Label buttons: bold captions over the skin that change colour under the
// pointer and act the moment a mouse button goes down on them.
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <functional>
#include <initializer_list>
#include <string>

namespace ui {

// The colour every label button has until the pointer first crosses a reset
// surface of its window. Not the same as IdleColour.
inline const QColor InitialGrey(128, 128, 128);
inline const QColor IdleColour(130, 130, 130);
inline const QColor HoverColour(255, 190, 190);
inline const QColor PressedColour(255, 255, 255);

// One label button: its caption in bold 12-pixel "Arial" in the box given
// (the size of the caption), in InitialGrey until the pointer comes by. Its
// colour is all the state it has:
// - the pointer over it gives it HoverColour; no other button changes;
// - the pointer over a reset surface of its window (ResetLabelButtonsOn)
//   gives every label button of that window IdleColour;
// - any mouse button going down on it (each press of a double click too)
//   runs the press: PressedColour, painted at once, Pause(100), then the
//   action. It keeps PressedColour until the pointer next moves over it or
//   over a reset surface, also while its window is hidden.
// Setting the colour it already has paints nothing.
class LabelButton : public platform::Label {
  public:
    LabelButton(QWidget *window, QRect box, const std::string &caption,
                std::function<void()> action);

    // Puts a plate (PlatePicture, 69 x 22) at the given place under the
    // button. The plate is a reset surface of the window.
    void StandOnPlate(QPoint at);
    platform::Picture *Plate() const { return plate_; }

    // A step that comes first on every press. When it answers false the
    // press ends there: no colour, no pause, no action.
    void BeforePress(std::function<bool()> step) { beforePress_ = std::move(step); }

    void Press();

  private:
    std::function<void()> action_;
    std::function<bool()> beforePress_;
    platform::Picture *plate_ = nullptr;
};

// Something the pointer moves over, reached the way that kind of element
// takes pointer movements: a picture, a caption, a window's own surface
// where no element lies, or any other control (a list's viewport too).
class PointerSurface {
  public:
    PointerSurface(platform::Picture *picture);
    PointerSurface(platform::Label *caption);
    PointerSurface(platform::Window *window);
    PointerSurface(QWidget *control);

    // Runs the handler on each pointer movement over the surface; the
    // movement goes no further.
    void OnPointerMove(std::function<void()> handler) const;
    QWidget *Widget() const { return widget_; }

  private:
    QWidget *widget_;
    enum class Kind { Picture, Caption, Window, Control } kind_;
};

// Makes the surfaces reset surfaces: a pointer movement over one of them
// gives every label button of its window IdleColour.
void ResetLabelButtonsOn(std::initializer_list<PointerSurface> surfaces);

// A transparent caption that is not a button (window titles, information).
platform::Label *MakeCaption(QWidget *parent, int left, int top, const std::string &text,
                             QColor colour);

} // namespace ui
