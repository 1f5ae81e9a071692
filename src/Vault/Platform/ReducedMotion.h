#pragma once
// Whether the desktop asks for reduced motion. Read where the desktop keeps it in a file the application can read:
// GTK's settings.ini ("gtk-enable-animations=false" under $XDG_CONFIG_HOME/gtk-3.0 or gtk-4.0) and KDE's kdeglobals
// ("AnimationDurationFactor=0"); false when neither says so. Read afresh at each call (a few small files).
// Main thread only.

#include <functional>

namespace drovane::ReducedMotion {

bool isEnabled();

// Replaces the desktop lookup (tests); an empty function restores it.
void setLookup(std::function<bool()> lookup);

}  // namespace drovane::ReducedMotion
