#pragma once
// An application as the desktop shows it: a process with a top-level window. A plain value, taken at one moment;
// the window or the process may be gone by the time it is used (ApplicationWorkspace::activate then fails).

#include <cstdint>
#include <string>

namespace drovane {

struct RunningApplication {
    // The process that owns the window; 0 when the window does not say, or names a process on another machine.
    int64_t processID = 0;
    // The name to show: the desktop entry's Name (in the user's language where it has one), else the WM_CLASS class.
    std::string name;
    // The desktop-file id ("firefox-esr.desktop") when a desktop entry matches the window, else its WM_CLASS class;
    // empty when the window has neither. This is what items store among their linked applications.
    std::string desktopID;
    // The desktop entry's Icon (a theme icon name or an absolute path); empty when there is none.
    std::string iconName;
    // The application's top-level window (an X11 window id).
    uint64_t window = 0;

    // The same application: the same process when both know theirs, otherwise the same window.
    bool isSameApplication(const RunningApplication& other) const {
        if (processID != 0 && other.processID != 0) return processID == other.processID;
        return window != 0 && window == other.window;
    }

    bool operator==(const RunningApplication& other) const = default;
};

}  // namespace drovane
