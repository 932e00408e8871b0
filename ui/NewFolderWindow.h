#pragma once
// The new folder window: asks for the name of a folder to create under the
// folder selection window's current folder and hands it back in
// InstallerState.NewFolderName ("ok"), or empty text ("cancel", Escape). On
// each of these ways out it shows the folder selection window again first.
#include "LabelButton.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <QLineEdit>

class NewFolderWindow : public platform::Window {
  public:
    NewFolderWindow();

    platform::Shape *titleStrip;
    platform::Label *titleLabel; // "Enter new name.."
    ui::LabelButton *okButton;
    ui::LabelButton *cancelButton;
    QLineEdit *folderNameEdit; // the name; holds the focus whenever shown

    void OnShow() override;
    void OnActivate() override;
    // Escape: NewFolderName empty, folder selection window shown, closed.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

  private:
    // Hands the name back, shows the folder selection window again, closes.
    void Leave(const std::string &name);
};

extern NewFolderWindow *newFolderWindow;
