#pragma once
// A hot key of the tests' own: settings in a temporary folder, the real X11 grab, and a count of its action's runs.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/UserDefaults.h"
#include "Platform/X11HotKeyGrab.h"
#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"
#include "ShortcutPrinting.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {

class HotKeyFixture : public testing::Test {
  protected:
    // A hot key as the program makes one at start: it reads what the settings hold now.
    HotKey& makeHotKey() {
        hotKey = std::make_unique<HotKey>(settings, grab);
        hotKey->onPress = [this] { ++presses; };
        return *hotKey;
    }
    // Turns the event loop until the action has run `count` times in all; false after a few seconds.
    bool waitForPresses(int count) {
        return waitUntil([&] { return presses >= count; });
    }

    TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    X11HotKeyGrab grab;
    std::unique_ptr<HotKey> hotKey;
    int presses = 0;
};

}  // namespace drovane::test
