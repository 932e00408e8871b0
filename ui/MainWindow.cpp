#include "MainWindow.h"

#include "Artwork.h"
#include "CreditsWindow.h"
#include "FolderSelectionWindow.h"
#include "LabelButton.h"
#include "ProgressWindow.h"
#include "TextViewerWindow.h"
#include "WindowPlacement.h"
#include "config/InstallerState.h"
#include "config/PathHelpers.h"
#include "extract/NeededRoom.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/system/SystemServices.h"

#include <QIcon>

#include <chrono>

using config::InstallerState;
using namespace ui;

namespace {

// How long "ok" waits for the archive's entries beyond its own 100 ms press.
// The walk starts when this window shows, so it has had the whole folder
// choice; only a medium too slow for that is not done. Up to 100 ms more
// keeps the answer to "ok" within the time a press reads as immediate, and
// is under 1% of an installation from a 30 MB/s medium. A walk not done by
// then is stopped, so that it does not read the medium alongside the
// installation, and the installation goes ahead unchecked.
constexpr std::chrono::milliseconds EntryWalkBound{100};

// Off only in the benchmark's build that measures what the check costs.
#ifdef QVX_WITHOUT_ROOM_CHECK
constexpr bool RoomCheck = false;
#else
constexpr bool RoomCheck = true;
#endif

} // namespace

MainWindow *mainWindow = nullptr;

MainWindow::MainWindow() {
    SetCaption("QVX-Installer");
    SetClientSize(511, 462);
    setWindowIcon(QIcon(ProgramIcon()));
    setFont(platform::SansSerifFont(11, false));

    backgroundPicture = new platform::Picture(this, 0, 0, MainPicture());
    installButton =
        new LabelButton(this, {144, 435, 34, 15}, "install", [this] { OnInstallPressed(); });
    const QColor windowText = palette().color(QPalette::WindowText);
    mainTitleLabel =
        new platform::Label(this, 115, 6, "", platform::SansSerifFont(11, true), windowText);
    subTitleLabel =
        new platform::Label(this, 115, 18, "", platform::SansSerifFont(11, false), windowText);
    nfoButton = new LabelButton(this, {249, 435, 21, 15}, ".nfo",
                                [this] { OpenInViewer(InstallerState.NfoPath); });
    dizButton = new LabelButton(this, {347, 435, 19, 15}, ".diz",
                                [this] { OpenInViewer(InstallerState.DizPath); });
    quitButton = new LabelButton(this, {446, 435, 21, 15}, "quit", [this] { Close(); });
    ResetLabelButtonsOn({backgroundPicture});
}

void MainWindow::OnCreate() {
    config::LoadConfiguration(*this);
}

void MainWindow::OnShow() {
    // The configuration is read by now; the walk needs only the archive's path.
    if (RoomCheck)
        entryWalk.Start(InstallerState.ArchivePath);
}

bool MainWindow::OnKeyDown(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Escape)
        Close();
    return false;
}

void MainWindow::SetTitleMain(const std::string &text) {
    mainTitleLabel->SetText(text);
}
void MainWindow::SetTitleSub(const std::string &text) {
    subTitleLabel->SetText(text);
}

void MainWindow::Pause(std::int32_t milliseconds) {
    const std::uint32_t start = platform::TickCount();
    const auto end = static_cast<std::int32_t>(start + static_cast<std::uint32_t>(milliseconds));
    while (static_cast<std::int32_t>(platform::TickCount()) < end) {
    }
}

bool MainWindow::ChooseDestination() {
    ShowModalBesideMainWindow(*folderSelectionWindow);
    InstallerState.DestinationFolder = InstallerState.ChosenFolder;
    return !InstallerState.ChosenFolder.empty();
}

bool MainWindow::DestinationHasRoom() {
    if (!RoomCheck)
        return true;
    const auto entries = entryWalk.Await(EntryWalkBound);
    if (!entries)
        return true;
    if (const auto shortage = extract::RoomShortage(*entries, InstallerState.DestinationFolder)) {
        platform::ShowWarningDialog(*shortage);
        return false;
    }
    return true;
}

void MainWindow::OnInstallPressed() {
    if (RoomCheck)
        entryWalk.Start(InstallerState.ArchivePath);
    if (!ChooseDestination())
        return;
    if (!platform::FileExists(InstallerState.ArchivePath)) {
        platform::ShowErrorBox("Can't find file to extract.\rProcess stopped...");
        return;
    }
    if (!platform::DirectoryExists(InstallerState.DestinationFolder)) {
        platform::ShowErrorBox("Can't find directory to extract.\rProcess stopped...");
        return;
    }
    if (!DestinationHasRoom())
        return;
    progressWindow->entryProgressBar->SetPosition(0);
    progressWindow->SetCancelRequested(0);
    ShowModalBesideMainWindow(*progressWindow);
    ShowModalBesideMainWindow(*creditsWindow);
}

void MainWindow::OpenInViewer(const std::string &path) {
    if (!platform::FileExists(path))
        return;
    textViewerWindow->SetCaption("Reading " + config::FileNamePart(path) + "..");
    textViewerWindow->LoadFile(path);
    textViewerWindow->ShowModal();
}
