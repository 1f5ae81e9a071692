/*
 * Tells a Wayland session from the environment, and whether Qt runs there on X11.
 */
#include "Platform/DesktopSession.h"

#include <QGuiApplication>
#include <cstdlib>

namespace drovane::DesktopSession {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

bool isWayland(const std::optional<std::string>& sessionType, const std::optional<std::string>& waylandDisplay) {
    // XDG_SESSION_TYPE must be exactly "wayland"; a WAYLAND_DISPLAY that is set but empty does not
    // count.
    return sessionType == "wayland" || (waylandDisplay && !waylandDisplay->empty());
}

bool runsThroughXWayland() {
    // qGuiApp is checked first, so the platform name is never asked before the application exists.
    return qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb") &&
           isWayland(variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"));
}

}  // namespace drovane::DesktopSession
