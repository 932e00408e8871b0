#pragma once
// The main window: release artwork, the two title lines from install.ini and
// the label buttons "install", ".nfo", ".diz" and "quit". Every other window
// is opened from here and placed relative to it.
#include "LabelButton.h"
#include "config/LoadConfiguration.h"
#include "extract/EntryWalk.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class MainWindow : public platform::Window, public config::TitleLines {
  public:
    MainWindow();

    platform::Picture *backgroundPicture;
    ui::LabelButton *installButton;
    platform::Label *mainTitleLabel;
    platform::Label *subTitleLabel;
    ui::LabelButton *nfoButton;
    ui::LabelButton *dizButton;
    ui::LabelButton *quitButton;

    void OnCreate() override;
    void OnShow() override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

    void OnInstallPressed();

    // Whether the destination can take the archive's entries; when it cannot,
    // the warning dialog says so and the answer is false. True whenever that
    // cannot be told in time (see entryWalk).
    bool DestinationHasRoom();

    // Reads the archive's entries from the window's showing on, while the
    // user reads the titles and chooses a folder.
    extract::EntryWalk entryWalk;

    // Shows the folder selection window; true when a folder was chosen.
    // DestinationFolder takes ChosenFolder in every case.
    bool ChooseDestination();
    // The text file at path in the viewer (nothing when no file is there).
    void OpenInViewer(const std::string &path);

    // Busy-waits the given milliseconds on the 32-bit tick counter, handling no
    // events. The end is start + milliseconds in wrap-around arithmetic, and
    // readings are compared with it as signed numbers, so a wait whose end
    // passes 2^31 - 1 ends at once.
    void Pause(std::int32_t milliseconds);

    // Title lines for LoadConfiguration.
    void SetTitleMain(const std::string &text) override;
    void SetTitleSub(const std::string &text) override;
};

extern MainWindow *mainWindow;
