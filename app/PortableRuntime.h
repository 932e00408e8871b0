#pragma once
// What the toolkit needs before the application object exists: where its
// plugins come from, and which window system it talks to.
#include <string>
#include <vector>

namespace app {

// The portable runtime beside the program: "<program folder>runtime/".
// Its lib/ is found by the program's own run path; its plugins/ is set here.
std::string RuntimeFolder(const std::string &programFolder);

// The command line the application object gets: the program's own arguments,
// then "-platform xcb" (the windows place themselves relative to each other,
// which only X11 allows), and, when the runtime's plugin folder exists,
// "-platformpluginpath" to its platforms/ so no platform plugin of the system
// or of the environment goes first. Owns the strings argv() points to.
class ToolkitArguments {
  public:
    ToolkitArguments(int argc, char **argv, const std::string &programFolder);

    int &argc() { return count_; }
    char **argv() { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<char *> pointers_;
    int count_ = 0;
};

// When the runtime's plugin folder exists, makes it Qt's only plugin path
// (Qt's built-in path and QT_PLUGIN_PATH are dropped); otherwise leaves Qt's
// own paths. Call before the application object exists.
void UseRuntimePlugins(const std::string &programFolder);

} // namespace app
