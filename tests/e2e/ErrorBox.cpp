// Shows one error box (with --warning: the warning dialog) with the text
// given, as the program shows its messages (the same application object and
// box code), and ends when it is dismissed. The end-to-end tests take it as
// the picture of what the program's box with that text looks like.
//
//   qvx_e2e_error_box [--warning] TEXT
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    const bool warning = argc == 3 && std::string(argv[1]) == "--warning";
    if (argc != 2 && !warning) {
        std::fprintf(stderr, "usage: %s [--warning] TEXT\n", argv[0]);
        return 2;
    }
    const std::string text = argv[argc - 1];
    int toolkitArgc = 1;
    platform::Application application(toolkitArgc, argv);
    application.SetTitle("QVX-Installer v1.0");
    if (warning)
        platform::ShowWarningDialog(text);
    else
        platform::ShowErrorBox(text);
    return 0;
}
