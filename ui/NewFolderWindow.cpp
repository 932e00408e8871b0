/*
 * Builds the new folder window and sends each way out of it through Leave: "ok" hands back the
 * edit's text, while "cancel" and Escape hand back empty text. Leave stores the name in
 * InstallerState, shows the folder selection window and only then closes this window.
 */
#include "NewFolderWindow.h"

#include "FolderSelectionWindow.h"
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
    titleStrip = new platform::Shape(this, QRect(1, 1, 325, 25), Qt::white, Qt::black);
    titleLabel = MakeCaption(this, 8, 6, "Enter new name..", Qt::black);
    titleLabel->SetFixedBox(98, 15);
    okButton = new LabelButton(this, {31, 97, 14, 15}, "ok",
                               [this] { Leave(platform::FromDisplay(folderNameEdit->text())); });
    // The plate is a reset surface as well, besides the surfaces named at the end of the
    // constructor.
    okButton->StandOnPlate({3, 94});
    // "ok" does nothing at all while the edit is empty.
    okButton->BeforePress([this] { return !folderNameEdit->text().isEmpty(); });
    cancelButton = new LabelButton(this, {270, 97, 38, 15}, "cancel", [this] { Leave(""); });
    cancelButton->StandOnPlate({254, 94});
    folderNameEdit = new QLineEdit(QStringLiteral("untitled"), this);
    folderNameEdit->setGeometry(56, 48, 209, 21);
    folderNameEdit->setFont(platform::SansSerifFont(11, false));
    // Lifts the edit's default length limit, so a name of any length is accepted.
    folderNameEdit->setMaxLength(std::numeric_limits<int>::max());

    ResetLabelButtonsOn({this, titleLabel, folderNameEdit});
}

// The proposed name is selected, so typing replaces it.
void NewFolderWindow::OnShow() {
    folderNameEdit->setFocus();
    folderNameEdit->selectAll();
}

// Each activation puts the focus back in the edit, not only the showing, so typing always reaches
// the name.
void NewFolderWindow::OnActivate() {
    folderNameEdit->setFocus();
}

bool NewFolderWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return false;
    Leave("");
    return true;
}

void NewFolderWindow::Leave(const std::string &name) {
    InstallerState.NewFolderName = name;
    folderSelectionWindow->Show();
    Close();
}
