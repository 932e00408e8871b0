/*
 * Makes buttons that look like captions. A LabelButton is a bold 12-pixel Arial label. It turns
 * HoverColour when the pointer moves over it. On a press it first asks beforePress_, then paints
 * PressedColour, pauses through the main window and runs its action. ResetLabelButtonsOn hooks
 * pointer moves on the surfaces around the buttons, so that any move there puts every LabelButton
 * of that window back to IdleColour; that is how a hover ends. PointerSurface lets that one call
 * take pictures, labels, windows and plain controls in a single list.
 */
#include "LabelButton.h"

#include "Artwork.h"
#include "MainWindow.h"
#include "platform/Fonts.h"

namespace ui {

LabelButton::LabelButton(QWidget *window, QRect box, const std::string &caption,
                         std::function<void()> action)
    : platform::Label(window, box.left(), box.top(), caption, platform::ArialFont(12, true),
                      InitialGrey),
      action_(std::move(action)) {
    SetFixedBox(box.width(), box.height());
    // The button installs no handler for the pointer leaving, so HoverColour is cleared only by
    // the handlers ResetLabelButtonsOn puts on the surfaces around it.
    OnPointerMove([this] { SetColour(HoverColour); });
    OnPress([this] { Press(); });
}

void LabelButton::StandOnPlate(QPoint at) {
    // The plate is a child of the button's parent, not of the button, so stackUnder can place it
    // below the button.
    plate_ = new platform::Picture(parentWidget(), at.x(), at.y(), PlatePicture());
    // The size holds even if the artwork could not be loaded.
    plate_->setGeometry(at.x(), at.y(), 69, 22);
    plate_->stackUnder(this);
    // The plate surrounds the button's box, so moving over it resets the buttons just like moving
    // over the window.
    ResetLabelButtonsOn({plate_});
}

void LabelButton::Press() {
    // When beforePress_ returns false, nothing happens at all, not even the colour change.
    if (beforePress_ && !beforePress_())
        return;
    SetColour(PressedColour);
    // The pause handles no events: only a repaint made here and now puts the
    // white caption on the screen before it.
    repaint();
    mainWindow->Pause(100);
    if (action_)
        action_();
}

PointerSurface::PointerSurface(platform::Picture *picture)
    : widget_(picture), kind_(Kind::Picture) {}
PointerSurface::PointerSurface(platform::Label *caption) : widget_(caption), kind_(Kind::Caption) {}
PointerSurface::PointerSurface(platform::Window *window) : widget_(window), kind_(Kind::Window) {}
PointerSurface::PointerSurface(QWidget *control) : widget_(control), kind_(Kind::Control) {}

// Each kind calls the OnPointerMove of its own type. The static_casts match the type that the
// chosen constructor stored together with kind_.
void PointerSurface::OnPointerMove(std::function<void()> handler) const {
    switch (kind_) {
    case Kind::Picture:
        static_cast<platform::Picture *>(widget_)->OnPointerMove(std::move(handler));
        break;
    case Kind::Caption:
        static_cast<platform::Label *>(widget_)->OnPointerMove(std::move(handler));
        break;
    case Kind::Window:
        static_cast<platform::Window *>(widget_)->OnPointerMove(std::move(handler));
        break;
    case Kind::Control:
        platform::OnPointerMove(widget_, std::move(handler));
        break;
    }
}

void ResetLabelButtonsOn(std::initializer_list<PointerSurface> surfaces) {
    for (const PointerSurface &surface : surfaces)
        surface.OnPointerMove([window = surface.Widget()->window()] {
            for (QObject *child : window->children())
                if (auto *button = dynamic_cast<LabelButton *>(child))
                    button->SetColour(IdleColour);
        });
}

platform::Label *MakeCaption(QWidget *parent, int left, int top, const std::string &text,
                             QColor colour) {
    return new platform::Label(parent, left, top, text, platform::ArialFont(12, true), colour);
}

} // namespace ui
