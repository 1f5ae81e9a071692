#pragma once
// Where the main window was and how large, kept in the user defaults under "mainWindowFrame" ({"x", "y", "width",
// "height"}: the window's content in points, without the desktop's frame; "decoration": the frame's [left, top,
// right, bottom] around it then; "maximized": true while it fills the screen, the place and size then being those it
// returns to) so that the next start opens it there, and the rule that brings a kept frame back onto the screens
// there are now. Pure functions over the settings; main thread only for the settings, any thread for onScreens.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace drovane {

class AppSettings;

namespace MainWindowFrame {

inline constexpr const char* key = "mainWindowFrame";

struct Kept {
    QRect content;
    QMargins decoration;     // the desktop's frame around the content; none when not known
    bool maximized = false;  // the window fills the screen; `content` is where it goes when it no longer does
    bool operator==(const Kept&) const = default;
};

// The kept frame; nullopt when none was kept or what is stored is not a frame (a missing or non-number member, a
// width or height below 1). A missing or odd "decoration" reads as none, a missing or odd "maximized" as false.
std::optional<Kept> stored(const AppSettings& settings);
// Keeps `frame`, unless it is kept already. Throws VaultError::io when the user defaults cannot be written.
void store(AppSettings& settings, const Kept& frame);

// `frame` moved (and, where a screen is smaller, shrunk, but not below `minimum` while the screen holds that) so that
// it lies wholly within
// one of the screens' `available` areas: the one it overlaps most, else the first (the primary screen), as when the
// monitor it was on went away. No screens: `frame` as it is.
// The decoration counts as part of the window: the title bar stays on the screen too.
QRect onScreens(const Kept& frame, const std::vector<QRect>& available, const QSize& minimum);

}  // namespace MainWindowFrame
}  // namespace drovane
