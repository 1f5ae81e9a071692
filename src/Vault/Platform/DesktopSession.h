#pragma once
// Whether the program runs on X11 inside a Wayland session. It asks Qt for the X11 platform, so on a Wayland desktop
// it runs through XWayland, whose X server sees the keyboard, the pointer and the windows of X11 applications only:
// the hot key fires, auto-type types and idle time counts input only where an X11 application has them. The settings
// say so beside those features.

#include <optional>
#include <string>

namespace drovane::DesktopSession {

// A Wayland session: XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY names a compositor (set and not empty). Each
// as the environment holds it, none when unset. Pure.
bool isWayland(const std::optional<std::string>& sessionType, const std::optional<std::string>& waylandDisplay);

// The session is Wayland (as above, from this process's environment) and Qt's platform is X11 ("xcb"). False before
// the QGuiApplication exists. Main thread.
bool runsThroughXWayland();

}  // namespace drovane::DesktopSession
