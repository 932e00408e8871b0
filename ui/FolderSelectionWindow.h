#pragma once
// The folder selection window: a drive box and a folder list, with "ok",
// "makedir" and "cancel". Shown modally by the main window, which reads
// InstallerState.ChosenFolder when it has closed: the list's current folder
// after "ok", empty text after any other close.
#include "LabelButton.h"
#include "platform/DriveBox.h"
#include "platform/FolderList.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <string>

class FolderSelectionWindow : public platform::Window {
  public:
    FolderSelectionWindow();

    platform::Shape *titleStrip;
    platform::Label *titleLabel; // "Select directory.."
    ui::LabelButton *cancelButton;
    ui::LabelButton *okButton;
    ui::LabelButton *makeDirButton;
    platform::DriveBox *driveBox;
    platform::FolderList *folderList;

    // Runs at every showing, also when the new folder window shows this
    // window again: ChosenFolder becomes empty.
    void OnShow() override;
    // The first activation puts the focus on the drive box.
    void OnActivate() override;
    // Escape closes the window (ChosenFolder stays empty); other keys go on.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

    void OnOkPressed();
    void OnMakeDirPressed();

    // Hides this window and shows the new folder window modally; true when a
    // name was given (NewFolderName not empty). This window is visible again
    // afterwards, however the new folder window was closed.
    bool AskNewFolderName();
};

extern FolderSelectionWindow *folderSelectionWindow;
