#include "MainWindow.h"

#include "Artwork.h"
#include "CreditsWindow.h"
#include "FolderSelectionWindow.h"
#include "LabelButton.h"
#include "ProgressWindow.h"
#include "TextViewerWindow.h"
#include "config/InstallerState.h"
#include "config/PathHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/SystemServices.h"

#include <QIcon>

using config::InstallerState;
using namespace ui;

MainWindow *mainWindow = nullptr;

MainWindow::MainWindow() {
    SetCaption("QVX-Installer");
    SetClientSize(511, 462);
    setWindowIcon(QIcon(ProgramIcon()));
    setFont(platform::SansSerifFont(11, false));

    backgroundPicture = new platform::Picture(this, 0, 0, MainPicture());
    backgroundPicture->OnPointerMove([this] { OnPointerOverPicture(); });

    installButton = MakeLabelButton(this, 144, 435, 34, 15, "install");
    const QColor windowText = palette().color(QPalette::WindowText);
    mainTitleLabel =
        new platform::Label(this, 115, 6, "", platform::SansSerifFont(11, true), windowText);
    subTitleLabel =
        new platform::Label(this, 115, 18, "", platform::SansSerifFont(11, false), windowText);
    nfoButton = MakeLabelButton(this, 249, 435, 21, 15, ".nfo");
    dizButton = MakeLabelButton(this, 347, 435, 19, 15, ".diz");
    quitButton = MakeLabelButton(this, 446, 435, 21, 15, "quit");

    installButton->OnPointerMove([this] { OnPointerOverInstall(); });
    nfoButton->OnPointerMove([this] { OnPointerOverNfo(); });
    dizButton->OnPointerMove([this] { OnPointerOverDiz(); });
    quitButton->OnPointerMove([this] { OnPointerOverQuit(); });
    installButton->OnPress([this] { OnInstallPressed(); });
    nfoButton->OnPress([this] { OnNfoPressed(); });
    dizButton->OnPress([this] { OnDizPressed(); });
    quitButton->OnPress([this] { OnQuitPressed(); });
}

void MainWindow::OnCreate() {
    config::LoadConfiguration(*this);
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

void MainWindow::OnPointerOverPicture() {
    for (platform::Label *button : {installButton, nfoButton, dizButton, quitButton})
        button->SetColour(IdleColour);
}

void MainWindow::OnPointerOverInstall() {
    installButton->SetColour(HoverColour);
}
void MainWindow::OnPointerOverNfo() {
    nfoButton->SetColour(HoverColour);
}
void MainWindow::OnPointerOverDiz() {
    dizButton->SetColour(HoverColour);
}
void MainWindow::OnPointerOverQuit() {
    quitButton->SetColour(HoverColour);
}

void MainWindow::Pause(std::int32_t milliseconds) {
    const std::uint32_t start = platform::TickCount();
    const auto end = static_cast<std::int32_t>(start + static_cast<std::uint32_t>(milliseconds));
    while (static_cast<std::int32_t>(platform::TickCount()) < end) {
    }
}

std::string MainWindow::WithTrailingSeparator(const std::string &text) const {
    return config::WithTrailingSeparator(text);
}

bool MainWindow::ChooseDestination() {
    folderSelectionWindow->SetLeft(Left() + 145);
    folderSelectionWindow->SetTop(Top() + 93);
    folderSelectionWindow->ShowModal();
    InstallerState.DestinationFolder = InstallerState.ChosenFolder;
    return !InstallerState.ChosenFolder.empty();
}

void MainWindow::OnInstallPressed() {
    PressFeedback(installButton);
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
    progressWindow->entryProgressBar->SetPosition(0);
    progressWindow->SetCancelRequested(0);
    progressWindow->move(Left() + 145, Top() + 153);
    progressWindow->ShowModal();
    creditsWindow->move(Left() + 145, Top() + 153);
    creditsWindow->ShowModal();
}

void MainWindow::OpenInViewer(platform::Label *label, const std::string &path) {
    PressFeedback(label);
    if (!platform::FileExists(path))
        return;
    textViewerWindow->SetCaption("Reading " + config::FileNamePart(path) + "..");
    textViewerWindow->LoadFile(path);
    textViewerWindow->ShowModal();
}

void MainWindow::OnNfoPressed() {
    OpenInViewer(nfoButton, InstallerState.NfoPath);
}
void MainWindow::OnDizPressed() {
    OpenInViewer(dizButton, InstallerState.DizPath);
}

void MainWindow::OnQuitPressed() {
    PressFeedback(quitButton);
    Close();
}
