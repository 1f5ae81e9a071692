#pragma once
// The program's General and Browsers settings pages over the program's own services: the user settings, the update
// manager, the global hot key, the user's autostart entry for the running executable, auto-type on this desktop,
// the browsers installed here, the delegate's bridge server, the unpacked extension and the desktop's file manager.
// The settings window's frame takes them as its page factories:
//
//     pages.general = [&environment] { return SettingsPages::general(environment); };
//     pages.browsers = [&environment] { return SettingsPages::browsers(environment); };
//
// Pages are returned unparented. Main thread only; `environment` must outlive them.

#include "App/AppEnvironment.h"

namespace drovane {

class SettingsPage;

namespace SettingsPages {

SettingsPage* general(const AppEnvironment& environment);
SettingsPage* browsers(const AppEnvironment& environment);

}  // namespace SettingsPages

}  // namespace drovane
