#include "ProgressWindow.h"

#include "Artwork.h"
#include "LabelButton.h"
#include "ProgressRelay.h"
#include "extract/ExtractionRun.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"

using namespace ui;

ProgressWindow *progressWindow = nullptr;
bool pendingRun = false;

ProgressWindow::ProgressWindow() {
    SetCaption("Installing");
    SetClientSize(327, 107);
    setFont(platform::SansSerifFont(11, false));

    // Painted elements first, in the order they are drawn; the push button and
    // the bar lie above them.
    panelPicture = new platform::Picture(this, 0, 0, PanelPicture());
    titleLabel = MakeCaption(this, 8, 6, "Installing..", Qt::black);
    entryNameLabel = MakeCaption(this, 69, 44, "Filename:", Qt::white);
    abortButton = new LabelButton(this, {274, 84, 30, 15}, "abort", [this] { Close(); });
    // The flag is up before the pause, so the run stops at its next block.
    abortButton->BeforePress([this] {
        SetCancelRequested(1);
        return true;
    });
    entryHeadingLabel = MakeCaption(this, 11, 44, "Filename:", Qt::white);

    // Lies below the client area, so it is never seen, yet it holds the focus
    // and Enter or the space bar click it.
    abortFlagButton = new FlagButton("Cancel", this);
    abortFlagButton->setGeometry(152, 340, 75, 25);
    // Default, not auto-default: an auto-default button stops being the
    // default whenever it loses the focus, as when another window is shown.
    abortFlagButton->setDefault(true);
    abortFlagButton->setAutoDefault(false);
    QObject::connect(abortFlagButton, &QPushButton::clicked,
                     [this] { platform::Guard([this] { OnAbortFlagButtonClicked(); }); });

    entryProgressBar = new platform::ProgressBar(this, QRect(10, 60, 305, 16), 0, 100, 50);
    entryProgressBar->setFocusPolicy(Qt::NoFocus);

    doneTimer = new QTimer(this);
    doneTimer->setInterval(500);
    QObject::connect(doneTimer, &QTimer::timeout,
                     [this] { platform::Guard([this] { OnDoneTimerTick(); }); });

    ResetLabelButtonsOn(
        {panelPicture, entryProgressBar, titleLabel, entryNameLabel, entryHeadingLabel});
    setFocusProxy(abortFlagButton);
}

void ProgressWindow::OnShow() {
    titleLabel->SetText("Installing");
    doneTimer->start();
    pendingRun = true;
    abortFlagButton->setFocus();
}

void ProgressWindow::OnActivate() {
    if (!pendingRun)
        return;
    pendingRun = false;
    repaint();
    // Returns when the run has ended; the window stays live meanwhile.
    ProgressRelay relay(*this);
    relay.Run([this](extract::ProgressView &view) { extract::RunExtraction(view, *library); });
}

bool ProgressWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Escape) {
        SetCancelRequested(1);
        Close();
    }
    return false;
}

void ProgressWindow::OnAbortFlagButtonClicked() {
    SetCancelRequested(1);
    Close();
}

void ProgressWindow::OnDoneTimerTick() {
    if (titleLabel->Text() == "Done!")
        Close();
}

void ProgressWindow::SetTitle(const std::string &text) {
    titleLabel->SetText(text);
}
void ProgressWindow::SetEntryName(const std::string &text) {
    entryNameLabel->SetText(text);
}
void ProgressWindow::SetBarPosition(int position) {
    entryProgressBar->SetPosition(position);
}
bool ProgressWindow::IsCancelRequested() {
    return abortFlagButton->flag != 0;
}

void ProgressWindow::ShowError(const std::string &text) {
    platform::ShowErrorBox(text);
    activateWindow();
}
