#include "FolderSelectionWindow.h"

#include "Artwork.h"
#include "LabelButton.h"
#include "MainWindow.h"
#include "NewFolderWindow.h"
#include "config/InstallerState.h"
#include "platform/Dialogs.h"
#include "platform/SystemServices.h"
#include "platform/Text.h"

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
    okPlate = MakePlate(this, 3, 274);
    makeDirPlate = MakePlate(this, 77, 274);
    cancelPlate = MakePlate(this, 254, 274);
    titleLabel = MakeCaption(this, 8, 6, "Select directory..", Qt::black);
    titleLabel->SetFixedBox(96, 15);
    cancelButton = MakeLabelButton(this, 270, 277, 38, 15, "cancel");
    okButton = MakeLabelButton(this, 31, 277, 14, 15, "ok");
    makeDirButton = MakeLabelButton(this, 89, 277, 47, 15, "makedir");
    driveBox = new platform::DriveBox(this);
    driveBox->setGeometry(16, 40, 293, 19);
    folderList = new platform::FolderList(this);
    folderList->setGeometry(16, 64, 293, 193);
    folderList->SetIcons({QIcon(ui::FolderClosedIcon()), QIcon(ui::FolderOpenIcon()),
                          QIcon(ui::FolderCurrentIcon())});
    driveBox->SetDirList(folderList);
    setTabOrder(driveBox, folderList);

    for (platform::Picture *plate : {cancelPlate, makeDirPlate, okPlate})
        plate->OnPointerMove([this] { OnPointerOverPlates(); });
    platform::OnPointerMove(folderList, [this] { OnPointerOverFolderList(); });
    platform::OnPointerMove(driveBox, {});
    okButton->OnPointerMove([this] { OnPointerOverOk(); });
    cancelButton->OnPointerMove([this] { OnPointerOverCancel(); });
    makeDirButton->OnPointerMove([this] { OnPointerOverMakeDir(); });
    okButton->OnPress([this] { OnOkPressed(); });
    cancelButton->OnPress([this] { OnCancelPressed(); });
    makeDirButton->OnPress([this] { OnMakeDirPressed(); });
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

void FolderSelectionWindow::ResetButtons() {
    for (platform::Label *button : {okButton, cancelButton, makeDirButton})
        button->SetColour(IdleColour);
}

void FolderSelectionWindow::OnPointerOverBackground() {
    ResetButtons();
}
void FolderSelectionWindow::OnPointerOverPlates() {
    ResetButtons();
}
void FolderSelectionWindow::OnPointerOverFolderList() {
    ResetButtons();
}
void FolderSelectionWindow::OnPointerOverOk() {
    okButton->SetColour(HoverColour);
}
void FolderSelectionWindow::OnPointerOverCancel() {
    cancelButton->SetColour(HoverColour);
}
void FolderSelectionWindow::OnPointerOverMakeDir() {
    makeDirButton->SetColour(HoverColour);
}

void FolderSelectionWindow::OnOkPressed() {
    PressFeedback(okButton);
    InstallerState.ChosenFolder = folderList->CurrentFolder();
    Close();
}

void FolderSelectionWindow::OnCancelPressed() {
    PressFeedback(cancelButton);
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
    newFolderWindow->SetLeft(mainWindow->Left() + 145);
    newFolderWindow->SetTop(mainWindow->Top() + 153);
    newFolderWindow->ShowModal();
    return !InstallerState.NewFolderName.empty();
}

void FolderSelectionWindow::OnMakeDirPressed() {
    PressFeedback(makeDirButton);
    newFolderWindow->folderNameEdit->setText(platform::ToDisplay(InstallerState.DefaultFolderName));
    InstallerState.NewFolderName.clear();
    if (!AskNewFolderName())
        return;
    const std::string Path = mainWindow->WithTrailingSeparator(folderList->CurrentFolder()) +
                             InstallerState.NewFolderName;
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
