#include "NewFolderWindow.h"

#include "Artwork.h"
#include "FolderSelectionWindow.h"
#include "LabelButton.h"
#include "config/InstallerState.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

#include <limits>

using config::InstallerState;
using namespace ui;

NewFolderWindow *newFolderWindow = nullptr;

NewFolderWindow::NewFolderWindow() {
    SetCaption("Form5");
    SetClientSize(326, 120);
    SetBackground(Qt::black);

    // Created bottom to top: later widgets lie over earlier ones.
    cancelPlate = MakePlate(this, 254, 94);
    titleStrip = new platform::Shape(this, QRect(1, 1, 325, 25), Qt::white, Qt::black);
    titleLabel = MakeCaption(this, 8, 6, "Enter new name..", Qt::black);
    titleLabel->SetFixedBox(98, 15);
    okPlate = MakePlate(this, 3, 94);
    okButton = MakeLabelButton(this, 31, 97, 14, 15, "ok");
    cancelButton = MakeLabelButton(this, 270, 97, 38, 15, "cancel");
    folderNameEdit = new QLineEdit(QStringLiteral("untitled"), this);
    folderNameEdit->setGeometry(56, 48, 209, 21);
    folderNameEdit->setFont(platform::SansSerifFont(11, false));
    folderNameEdit->setMaxLength(std::numeric_limits<int>::max());

    for (platform::Picture *plate : {cancelPlate, okPlate})
        plate->OnPointerMove([this] { OnPointerOverPlateTitleOrEdit(); });
    titleLabel->OnPointerMove([this] { OnPointerOverPlateTitleOrEdit(); });
    platform::OnPointerMove(folderNameEdit, [this] { OnPointerOverPlateTitleOrEdit(); });
    okButton->OnPointerMove([this] { OnPointerOverOk(); });
    cancelButton->OnPointerMove([this] { OnPointerOverCancel(); });
    okButton->OnPress([this] { OnOkPressed(); });
    cancelButton->OnPress([this] { OnCancelPressed(); });
}

// The proposed name is selected, so typing replaces it.
void NewFolderWindow::OnShow() {
    folderNameEdit->setFocus();
    folderNameEdit->selectAll();
}

void NewFolderWindow::OnActivate() {
    folderNameEdit->setFocus();
}

bool NewFolderWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return false;
    Leave("");
    return true;
}

void NewFolderWindow::ResetButtons() {
    okButton->SetColour(IdleColour);
    cancelButton->SetColour(IdleColour);
}

void NewFolderWindow::OnPointerOverBackground() {
    ResetButtons();
}
void NewFolderWindow::OnPointerOverPlateTitleOrEdit() {
    ResetButtons();
}
void NewFolderWindow::OnPointerOverOk() {
    okButton->SetColour(HoverColour);
}
void NewFolderWindow::OnPointerOverCancel() {
    cancelButton->SetColour(HoverColour);
}

void NewFolderWindow::Leave(const std::string &name) {
    InstallerState.NewFolderName = name;
    folderSelectionWindow->Show();
    Close();
}

void NewFolderWindow::OnOkPressed() {
    if (folderNameEdit->text().isEmpty())
        return;
    PressFeedback(okButton);
    Leave(platform::FromDisplay(folderNameEdit->text()));
}

void NewFolderWindow::OnCancelPressed() {
    PressFeedback(cancelButton);
    Leave("");
}
