#pragma once
// Which windowing system the program starts on, decided before the application object exists. The hot key,
// auto-type, the frontmost application and idle time need X11, and where Qt's Wayland plugin is installed Qt would
// pick it on a Wayland desktop and lose them under XWayland; so the program asks for the X11 platform ("xcb") unless
// the person chose a platform (QT_QPA_PLATFORM or Qt's -platform argument). On X11 it then makes sure an X display
// opens: without one Qt aborts the process with a message about plugins, where the program ends with one clear line.
// The check's connection stays open until Qt has made its own: an X server whose only client goes resets itself, and
// a connection made during the reset fails (Qt would abort).
//
//     StartupPlatform::Arguments arguments(argc, argv);
//     std::optional<StartupPlatform::DisplayCheck> display(std::in_place, arguments);
//     if (display->problem()) { print *display->problem(); return 1; }
//     QApplication application(arguments.argc(), arguments.argv());
//     display.reset();
//
// Plain C++ and Xlib; call from main() before Qt starts.

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace drovane::StartupPlatform {

// The program's arguments as Qt is to see them: `-platform xcb` put before them when the person chose no platform.
class Arguments {
  public:
    // `platformVariable` is QT_QPA_PLATFORM's value, none when unset or empty.
    Arguments(int argc, char** argv, std::optional<std::string> platformVariable);
    // Reads QT_QPA_PLATFORM from the environment.
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // For QApplication, which keeps both references: the object must outlive it.
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

    // The platform Qt will load ("xcb", "wayland", "offscreen", ...), without its options.
    const std::string& platform() const { return platform_; }
    // The X display named by Qt's -display argument, none when absent (then DISPLAY names it).
    const std::optional<std::string>& displayArgument() const { return display_; }

  private:
    std::vector<std::string> added_;
    std::vector<char*> pointers_;
    int argc_ = 0;
    std::string platform_;
    std::optional<std::string> display_;
};

// On the X11 platform, opens the X display and holds it open while it lives. Other platforms: nothing to check, the
// person chose them.
class DisplayCheck {
  public:
    explicit DisplayCheck(const Arguments& arguments);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // None when the display opened or was not needed; otherwise the one line to print (no X display, DISPLAY, and
    // XWayland for Wayland desktops).
    const std::optional<std::string>& problem() const { return problem_; }

  private:
    _XDisplay* display_ = nullptr;
    std::optional<std::string> problem_;
};

}  // namespace drovane::StartupPlatform
