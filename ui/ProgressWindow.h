#pragma once
// The progress window. Shown modally by "install"; its first activation after
// each showing runs the extraction with the window as the run's view. It holds
// the abort flag and closes itself once the run has set its title to "Done!".
#include "LabelButton.h"
#include "extract/ArchiveLibrary.h"
#include "extract/ProgressView.h"
#include "platform/Label.h"
#include "platform/Picture.h"
#include "platform/ProgressBar.h"
#include "platform/Window.h"

#include <QPushButton>
#include <QTimer>
#include <atomic>

// A push button that carries a flag: the place where the abort flag lives.
// The extraction's worker thread reads the flag, hence atomic.
class FlagButton : public QPushButton {
  public:
    using QPushButton::QPushButton;
    std::atomic<int> flag = 0;
};

class ProgressWindow : public platform::Window, public extract::ProgressView {
  public:
    ProgressWindow();

    FlagButton *abortFlagButton;
    platform::Label *titleLabel;
    platform::Label *entryNameLabel;
    platform::ProgressBar *entryProgressBar;
    ui::LabelButton *abortButton;
    platform::Picture *panelPicture;
    QTimer *doneTimer;
    platform::Label *entryHeadingLabel;

    // The abort flag CancelRequested: set while abortFlagButton's flag is non-zero.
    void SetCancelRequested(int value) { abortFlagButton->flag = value; }

    // The library the run goes through: the real one unless a test scripts
    // another.
    const extract::ArchiveLibrary *library = &extract::UnrarLibrary();

    void OnShow() override;
    void OnActivate() override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void OnAbortFlagButtonClicked();
    void OnDoneTimerTick();

    // The run's view, on this window's thread: the run works on a thread of
    // its own, started by OnActivate, and its calls reach these through a
    // ProgressRelay. IsCancelRequested is safe to call from any thread.
    void SetTitle(const std::string &text) override;
    void SetEntryName(const std::string &text) override;
    void SetBarPosition(int position) override;
    bool IsCancelRequested() override;
    void ShowError(const std::string &text) override;
};

extern ProgressWindow *progressWindow;

// Set by each showing; the first activation that finds it set clears it and
// starts the run, so no activation during the run can start a second one.
extern bool pendingRun;
