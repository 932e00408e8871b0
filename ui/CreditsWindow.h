#pragma once
// The credits window, shown after every installation; "okie" or Escape close it.
#include "LabelButton.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/Window.h"

class CreditsWindow : public platform::Window {
  public:
    CreditsWindow();

    platform::Picture *panelPicture;
    platform::Label *titleLabel;
    platform::Label *designCreditLabel;
    platform::Label *codeCreditLabel;
    platform::Label *thanksLabel;
    ui::LabelButton *okieButton;

    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
};

extern CreditsWindow *creditsWindow;
