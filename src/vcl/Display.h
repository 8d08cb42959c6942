// Whether the window system can be reached, asked before the application
// object starts: without it the application object would abort.
#ifndef SQLTABLES_VCL_DISPLAY_H
#define SQLTABLES_VCL_DISPLAY_H

#include <optional>
#include <string>

namespace vcl {

// The X11 display that the application object will open for these start-up
// arguments and this environment: the name after "-display", else DISPLAY
// ("" when it is unset or empty). nullopt when it will use another window
// system, chosen by "-platform", QT_QPA_PLATFORM or a Wayland session.
std::optional<std::string> X11DisplayName(int argc, char** argv);

// 'cannot open display ":99"', or 'cannot open display (DISPLAY is not set)',
// when the application object would need an X11 display that cannot be
// opened; empty when the window system can be reached.
std::string DisplayProblem(int argc, char** argv);

}  // namespace vcl

#endif  // SQLTABLES_VCL_DISPLAY_H
