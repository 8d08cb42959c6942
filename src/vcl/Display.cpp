#include "Display.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace vcl {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value after option `name` ("-name" or "--name"), nullopt without it.
// The last occurrence wins, as it does for the application object.
std::optional<std::string> OptionValue(int argc, char** argv, std::string_view name) {
  std::optional<std::string> value;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) arg.remove_prefix(1);
    if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name) {
      value = argv[++i];
    }
  }
  return value;
}

// The window system plugins the application object tries, in order: the
// "-platform" option, else QT_QPA_PLATFORM, else X11 (xcb), Wayland first
// in a Wayland session.
std::vector<std::string> PlatformNames(int argc, char** argv) {
  std::string list = OptionValue(argc, argv, "platform").value_or(Env("QT_QPA_PLATFORM"));
  if (list.empty()) {
    list = Env("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
  }
  std::vector<std::string> names;
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    // An entry may carry arguments: "name:arg=value".
    names.emplace_back(entry.substr(0, entry.find(':')));
  }
  return names;
}

// Whether a Wayland plugin is installed where the application object looks
// for its window system plugins.
bool HasWaylandPlugin() {
  QStringList folders;
  for (const QString& path : QCoreApplication::libraryPaths()) {
    folders << path + QStringLiteral("/platforms");
  }
  const std::string extra = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
  if (!extra.empty()) folders << QString::fromLocal8Bit(extra.c_str());
  return std::any_of(folders.begin(), folders.end(), [](const QString& folder) {
    return !QDir(folder).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
  });
}

bool CanOpenX11Display(const std::string& name) {
  if (name.empty()) return false;
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

// The X11 display that the application object will open: the name after
// "-display", else DISPLAY ("" when unset). nullopt when it will use another
// window system.
std::optional<std::string> X11DisplayName(int argc, char** argv) {
  for (const std::string& name : PlatformNames(argc, argv)) {
    if (name == "xcb") {
      return OptionValue(argc, argv, "display").value_or(Env("DISPLAY"));
    }
    // Wayland is taken where a Wayland display is named and its plugin is
    // installed; otherwise the application object moves on to the next.
    if (name.starts_with("wayland") &&
        (Env("WAYLAND_DISPLAY").empty() || !HasWaylandPlugin())) {
      continue;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string DisplayProblem(int argc, char** argv) {
  const std::optional<std::string> display = X11DisplayName(argc, argv);
  if (!display || CanOpenX11Display(*display)) return "";
  if (display->empty()) return "cannot open display (DISPLAY is not set)";
  return "cannot open display \"" + *display + "\"";
}

}  // namespace vcl
