#pragma once
// Whether the desktop asks for reduced motion. Read where each desktop keeps it: GNOME's GSettings
// ("org.gnome.desktop.interface enable-animations" false, asked of the `gsettings` command, which honours
// GSETTINGS_BACKEND; no answer when the command or the schema is missing or it takes over a second), GTK's
// settings.ini ("gtk-enable-animations=false" under $XDG_CONFIG_HOME/gtk-4.0 or gtk-3.0, the first that has the key
// decides over KDE) and KDE's kdeglobals ("AnimationDurationFactor=0"); false when none says so. Read afresh at each
// call (a short child process and a few small files). Main thread only.

#include <functional>

namespace drovane::ReducedMotion {

bool isEnabled();

// Replaces the desktop lookup (tests); an empty function restores it.
void setLookup(std::function<bool()> lookup);

}  // namespace drovane::ReducedMotion
