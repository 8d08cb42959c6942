// Whether the window system can be reached, asked before the application
// object starts: without it the application object would abort.
#ifndef SQLTABLES_VCL_DISPLAY_H
#define SQLTABLES_VCL_DISPLAY_H

#include <string>

namespace vcl {

// 'cannot open display ":99"', or 'cannot open display (DISPLAY is not set)',
// when the application object would need an X11 display that cannot be
// opened: the one named by "-display", else by DISPLAY. Empty when it can be
// opened, or when another window system serves, chosen by "-platform",
// QT_QPA_PLATFORM or a Wayland session.
std::string DisplayProblem(int argc, char** argv);

}  // namespace vcl

#endif  // SQLTABLES_VCL_DISPLAY_H
