#pragma once
// The other applications on the desktop: which one is in front, which ones run, and bringing one to the front.
// Callers hold the interface; the program's is Platform/X11ApplicationWorkspace, tests may wrap or replace it.
//
// Every member is thread-safe and may block for a round trip to the display server; none throws. On a desktop that
// offers none of this (a Wayland session without X11), isAvailable() is false, there is no frontmost application,
// no running one, and activate() fails.

#include <optional>
#include <vector>

#include "Session/RunningApplication.h"

namespace drovane {

class ApplicationWorkspace {
  public:
    // Said where a feature needs this and the desktop does not offer it.
    static constexpr const char* unavailableText =
        "This desktop does not let Drovane see or switch between applications; that needs an X11 session.";

    virtual ~ApplicationWorkspace() = default;

    virtual bool isAvailable() = 0;

    // The application whose window has the keyboard focus now, or none (no window active, or unavailable).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // The applications with a window the user can switch to, one entry per process (per window for a window that
    // names no process), in the order their first window appeared; each entry names its top-most window.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // Asks the window manager to raise and focus the application's window (or, when that window is gone, the
    // top-most window of the same process). True when the request went out; the window comes to the front a moment
    // later, so callers that need it in front wait for frontmostApplication() to name it.
    virtual bool activate(const RunningApplication& application) = 0;
};

}  // namespace drovane
