// Where each desktop keeps "animations off": GNOME's GSettings (through the gsettings command, here over its keyfile
// backend in a configuration folder of the test's own), GTK's settings.ini and KDE's kdeglobals.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/ReducedMotion.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

TEST(ReducedMotion, FollowsGnomeGtkAndKdeSettings) {
    const struct {
        const char* what;
        std::optional<std::string> gnome;  // enable-animations in GSettings; nullopt: never set
        std::optional<std::string> gtk;    // gtk-enable-animations in gtk-3.0/settings.ini
        std::optional<std::string> kde;    // AnimationDurationFactor in kdeglobals
        bool commandThere;                 // gsettings on the PATH
        bool reduced;
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, true, false},
        {"GNOME off", "false", std::nullopt, std::nullopt, true, true},
        {"GNOME on", "true", std::nullopt, std::nullopt, true, false},
        {"GNOME off outweighs GTK on", "false", "true", std::nullopt, true, true},
        {"GNOME off without the command", "false", std::nullopt, std::nullopt, false, false},
        {"GTK off without the command", std::nullopt, "false", std::nullopt, false, true},
        {"GTK off under GNOME on", "true", "false", std::nullopt, true, true},
        {"GTK on decides over KDE", std::nullopt, "true", "0", true, false},
        {"KDE without animations", std::nullopt, std::nullopt, "0", true, true},
        {"KDE with slow animations", std::nullopt, std::nullopt, "2", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir config;
        test::EnvironmentGuard environment;
        environment.set("XDG_CONFIG_HOME", config.path().string());
        environment.set("GSETTINGS_BACKEND", "keyfile");
        if (!c.commandThere) environment.set("PATH", (config / "no-programs").string());
        if (c.gnome) {
            std::filesystem::create_directories(config / "glib-2.0" / "settings");
            test::writeBytes(config / "glib-2.0" / "settings" / "keyfile",
                             toBytes("[org/gnome/desktop/interface]\nenable-animations=" + *c.gnome + "\n"));
        }
        if (c.gtk) {
            std::filesystem::create_directories(config / "gtk-3.0");
            test::writeBytes(config / "gtk-3.0" / "settings.ini",
                             toBytes("[Settings]\ngtk-enable-animations=" + *c.gtk + "\n"));
        }
        if (c.kde) test::writeBytes(config / "kdeglobals", toBytes("[KDE]\nAnimationDurationFactor=" + *c.kde + "\n"));
        EXPECT_EQ(ReducedMotion::isEnabled(), c.reduced);
    }
}

}  // namespace
