#pragma once
// The credits window, shown after every installation; "okie" or Escape close it.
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
    platform::Label *okieButton;

    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void OnOkiePressed();
    void OnPointerOverOkie();
    void OnPointerOverPanelOrCaptions();
};

extern CreditsWindow *creditsWindow;
