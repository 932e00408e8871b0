/*
 * Derives the runtime's plugin folder from the program folder and applies it as extra toolkit
 * arguments and as Qt's library path, each only when that folder exists.
 */
#include "PortableRuntime.h"

#include "platform/system/SystemServices.h"

#include <QCoreApplication>
#include <QString>

namespace app {
namespace {

std::string PluginFolder(const std::string &programFolder) {
    return RuntimeFolder(programFolder) + "plugins";
}

} // namespace

std::string RuntimeFolder(const std::string &programFolder) {
    return programFolder + "runtime/";
}

ToolkitArguments::ToolkitArguments(int argc, char **argv, const std::string &programFolder)
    : strings_(argv, argv + argc) {
    strings_.insert(strings_.end(), {"-platform", "xcb"});
    const std::string plugins = PluginFolder(programFolder);
    if (platform::DirectoryExists(plugins))
        strings_.insert(strings_.end(), {"-platformpluginpath", plugins + "/platforms"});
    // Pointers are taken only once strings_ stops growing, so no insert can move the buffers they
    // point into.
    for (std::string &text : strings_)
        pointers_.push_back(text.data());
    count_ = static_cast<int>(pointers_.size());
    // The closing null comes after count_, so argc leaves it out.
    pointers_.push_back(nullptr);
}

void UseRuntimePlugins(const std::string &programFolder) {
    const std::string plugins = PluginFolder(programFolder);
    if (platform::DirectoryExists(plugins))
        QCoreApplication::setLibraryPaths({QString::fromStdString(plugins)});
}

} // namespace app
