// Start-up: the toolkit's plugin path and window system, the application
// object, its title, the character type the extraction needs, the six windows
// in their fixed order (the first is the main window), then the event loop.
// The command line is not read; the exit code is always 0.
#include "PortableRuntime.h"
#include "config/PathHelpers.h"
#include "extract/ArchiveLibrary.h"
#include "platform/Application.h"
#include "ui/CreditsWindow.h"
#include "ui/FolderSelectionWindow.h"
#include "ui/MainWindow.h"
#include "ui/NewFolderWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/TextViewerWindow.h"

int main(int argc, char **argv) {
    const std::string programFolder = config::ProgramFolder();
    app::UseRuntimePlugins(programFolder);
    app::ToolkitArguments arguments(argc, argv, programFolder);
    platform::Application application(arguments.argc(), arguments.argv());
    application.SetTitle("QVX-Installer v1.0");
    // After the application object, which sets the locale from the
    // environment; before any thread of ours runs.
    extract::UseUtf8CharacterType();
    application.CreateWindow(mainWindow);
    application.CreateWindow(progressWindow);
    application.CreateWindow(folderSelectionWindow);
    application.CreateWindow(creditsWindow);
    application.CreateWindow(textViewerWindow);
    application.CreateWindow(newFolderWindow);
    application.Run();
    return 0;
}
