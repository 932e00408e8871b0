/*
 * Fills the main window's title lines and the installer's paths from install.ini beside the
 * program; LoadConfiguration finds that folder itself, while LoadConfigurationFrom is given it.
 */
#include "LoadConfiguration.h"

#include "InstallerState.h"
#include "PathHelpers.h"
#include "platform/system/ProfileReader.h"

namespace config {

void LoadConfiguration(TitleLines &mainWindow) {
    LoadConfigurationFrom(ProgramFolder(), mainWindow);
}

void LoadConfigurationFrom(const std::string &programFolder, TitleLines &mainWindow) {
    const platform::ProfileReader ini(programFolder + "install.ini");
    mainWindow.SetTitleMain(ini.ReadString("FLAGS", "TITLEMAIN", ""));
    mainWindow.SetTitleSub(ini.ReadString("FLAGS", "TITLESUB", ""));
    // Paths are joined by plain concatenation, so the folder must end in '/', and even an absolute
    // value gets the folder in front.
    InstallerState.ArchivePath = programFolder + ini.ReadString("FLAGS", "SOURCE", "");
    InstallerState.DizPath = programFolder + ini.ReadString("FLAGS", "DIZFILE", "");
    InstallerState.NfoPath = programFolder + ini.ReadString("FLAGS", "NFOFILE", "");
    InstallerState.DefaultFolderName = ini.ReadString("FLAGS", "DEFAULTDIR", "untitled");
}

} // namespace config
