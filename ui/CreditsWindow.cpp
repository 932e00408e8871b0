#include "CreditsWindow.h"

#include "Artwork.h"
#include "LabelButton.h"

using namespace ui;

CreditsWindow *creditsWindow = nullptr;

CreditsWindow::CreditsWindow() {
    SetCaption("Notify");
    SetClientSize(328, 108);
    // No colour of its own: the one-pixel strip the picture leaves at the
    // right and bottom shows the ordinary window face.
    setAutoFillBackground(true);

    panelPicture = new platform::Picture(this, 0, 0, PanelPicture());
    titleLabel = MakeCaption(this, 8, 6, "About..", Qt::black);
    designCreditLabel = MakeCaption(this, 12, 32, "gfx/design: vantrel", Qt::white);
    codeCreditLabel = MakeCaption(this, 12, 47, "code: quipso / vantrel", Qt::white);
    thanksLabel = MakeCaption(this, 12, 72, "big thnx to quipso.. you rule man !!", Qt::white);
    okieButton = new LabelButton(this, {278, 84, 24, 15}, "okie", [this] { Close(); });
    okieButton->SetRightAligned(true);
    ResetLabelButtonsOn(
        {panelPicture, titleLabel, designCreditLabel, codeCreditLabel, thanksLabel});
}

bool CreditsWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Escape)
        Close();
    return false;
}
