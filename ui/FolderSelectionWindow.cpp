#include "FolderSelectionWindow.h"

#include "Artwork.h"
#include "NewFolderWindow.h"
#include "WindowPlacement.h"
#include "config/InstallerState.h"
#include "config/PathHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "platform/system/SystemServices.h"

#include <QLineEdit>

using config::InstallerState;
using namespace ui;

FolderSelectionWindow *folderSelectionWindow = nullptr;

FolderSelectionWindow::FolderSelectionWindow() {
    SetCaption("Select installation directory..");
    SetClientSize(326, 300);
    SetBackground(Qt::black);

    // Created bottom to top: later widgets lie over earlier ones.
    titleStrip = new platform::Shape(this, QRect(1, 1, 325, 25), Qt::white, Qt::black);
    titleLabel = MakeCaption(this, 8, 6, "Select directory..", Qt::black);
    titleLabel->SetFixedBox(96, 15);
    cancelButton = new LabelButton(this, {270, 277, 38, 15}, "cancel", [this] { Close(); });
    cancelButton->StandOnPlate({254, 274});
    okButton = new LabelButton(this, {31, 277, 14, 15}, "ok", [this] { OnOkPressed(); });
    okButton->StandOnPlate({3, 274});
    makeDirButton =
        new LabelButton(this, {89, 277, 47, 15}, "makedir", [this] { OnMakeDirPressed(); });
    makeDirButton->StandOnPlate({77, 274});
    driveBox = new platform::DriveBox(this);
    driveBox->setGeometry(16, 40, 293, 19);
    folderList = new platform::FolderList(this);
    folderList->setGeometry(16, 64, 293, 193);
    folderList->SetIcons({QIcon(ui::FolderClosedIcon()), QIcon(ui::FolderOpenIcon()),
                          QIcon(ui::FolderCurrentIcon())});
    driveBox->SetDirList(folderList);
    setTabOrder(driveBox, folderList);

    ResetLabelButtonsOn({this, folderList});
    platform::OnPointerMove(driveBox, {});
}

void FolderSelectionWindow::OnShow() {
    InstallerState.ChosenFolder.clear();
}

void FolderSelectionWindow::OnActivate() {
    if (focusWidget() == nullptr)
        driveBox->setFocus();
}

bool FolderSelectionWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Escape)
        return false;
    Close();
    return true;
}

void FolderSelectionWindow::OnOkPressed() {
    InstallerState.ChosenFolder = folderList->CurrentFolder();
    Close();
}

bool FolderSelectionWindow::AskNewFolderName() {
    // The new folder window shows this one again on its own ways out. A close
    // by any other way (or a failure) must not leave this window hidden while
    // its modal showing still runs: nothing would be left to click.
    struct VisibleAgain {
        FolderSelectionWindow *window;
        ~VisibleAgain() {
            if (!window->isVisible())
                window->Show();
        }
    } visibleAgain{this};
    hide();
    ShowModalBesideMainWindow(*newFolderWindow);
    return !InstallerState.NewFolderName.empty();
}

void FolderSelectionWindow::OnMakeDirPressed() {
    newFolderWindow->folderNameEdit->setText(platform::ToDisplay(InstallerState.DefaultFolderName));
    InstallerState.NewFolderName.clear();
    if (!AskNewFolderName())
        return;
    const std::string Path =
        config::WithTrailingSeparator(folderList->CurrentFolder()) + InstallerState.NewFolderName;
    // A NUL byte would end the path early at the system call and create a
    // folder by another name; no folder can carry one, so it fails like any
    // name the file system refuses.
    if (Path.find('\0') != std::string::npos || !platform::CreateDir(Path)) {
        platform::ShowWarningDialog("Cannot create directory");
        return;
    }
    folderList->OpenFolder(Path);
    folderList->Reread();
}
