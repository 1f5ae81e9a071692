/*
 * Tests how the hot key's Shortcut is read from and written to AppSettings, backed by a
 * UserDefaults JSON file in a temporary folder. The stored value is JSON text of an object with
 * keyCode, modifiers and label. Anything missing or malformed reads as the default,
 * Ctrl+Alt+Space, and reading never writes the file.
 */
#include <gtest/gtest.h>

#include <QString>
#include <nlohmann/json.hpp>

#include "Platform/UserDefaults.h"
#include "QuickAccess/Shortcut.h"
#include "Session/AppSettings.h"
#include "ShortcutPrinting.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

using nlohmann::json;

class ShortcutTest : public testing::Test {
  protected:
    test::TempDir dir;
    // The file does not exist until something is written; the first test relies on that.
    std::filesystem::path file = dir / "defaults.json";
    UserDefaults defaults{file};
    AppSettings settings{defaults};
};

TEST_F(ShortcutTest, NothingStoredReadsAsCtrlAltSpace) {
    const Shortcut shortcut = Shortcut::stored(settings);
    // 0x20 is the space keysym. 0x900 is Ctrl's 0x100 plus Alt's 0x800, the same bits as in
    // Ctrl+Return's 0x100 and Alt+A's 0x800.
    EXPECT_EQ(shortcut, (Shortcut{0x20, 0x900, "Ctrl+Alt+Space"}));
    EXPECT_EQ(shortcut, Shortcut::defaultShortcut());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ShortcutTest, AStoredValueReadsAsStoredOrAsTheDefaultAndIsNeverRewritten) {
    // 0x4b is the 75 and 0x300 the 768 written in the JSON cases.
    const Shortcut ctrlShiftK{0x4b, 0x300, "Ctrl+Shift+K"};
    struct Case {
        const char* what;
        json stored;
        Shortcut expected;
    };
    // All three members are required with exact types, and extra members or another member order
    // do not matter. keyCode and modifiers must be whole numbers from 0 to 4294967295: -1,
    // 4294967296 and 75.5 fall back. The value must be a string holding the object's text; the
    // object or a number stored directly falls back.
    const Case cases[] = {
        {"as written", R"({"keyCode":75,"modifiers":768,"label":"Ctrl+Shift+K"})", ctrlShiftK},
        {"members in another order, unknown ones",
         R"({"label":"Ctrl+Shift+K","extra":[1],"modifiers":768,"keyCode":75})", ctrlShiftK},
        {"largest numbers", R"({"keyCode":4294967295,"modifiers":4294967295,"label":""})",
         Shortcut{0xffffffff, 0xffffffff, ""}},
        {"not JSON", "Ctrl+Shift+K", Shortcut::defaultShortcut()},
        {"cut short", R"({"keyCode":75,"modifiers":768,"label":"Ctrl)", Shortcut::defaultShortcut()},
        {"an array", "[75,768,\"Ctrl+Shift+K\"]", Shortcut::defaultShortcut()},
        {"no label", R"({"keyCode":75,"modifiers":768})", Shortcut::defaultShortcut()},
        {"no keyCode", R"({"modifiers":768,"label":"Ctrl+Shift+K"})", Shortcut::defaultShortcut()},
        {"no modifiers", R"({"keyCode":75,"label":"Ctrl+Shift+K"})", Shortcut::defaultShortcut()},
        {"keyCode as text", R"({"keyCode":"75","modifiers":768,"label":"Ctrl+Shift+K"})", Shortcut::defaultShortcut()},
        {"label as a number", R"({"keyCode":75,"modifiers":768,"label":7})", Shortcut::defaultShortcut()},
        {"label null", R"({"keyCode":75,"modifiers":768,"label":null})", Shortcut::defaultShortcut()},
        {"negative modifiers", R"({"keyCode":75,"modifiers":-1,"label":"Ctrl+Shift+K"})", Shortcut::defaultShortcut()},
        {"keyCode past 32 bits", R"({"keyCode":4294967296,"modifiers":768,"label":"Ctrl+Shift+K"})",
         Shortcut::defaultShortcut()},
        {"keyCode with a fraction", R"({"keyCode":75.5,"modifiers":768,"label":"Ctrl+Shift+K"})",
         Shortcut::defaultShortcut()},
        // The value itself must be the text of the object.
        {"the object itself", json{{"keyCode", 75}, {"modifiers", 768}, {"label", "Ctrl+Shift+K"}},
         Shortcut::defaultShortcut()},
        {"a number", 75, Shortcut::defaultShortcut()},
    };
    for (const Case& c : cases) {
        defaults.set(AppSettings::hotKeyShortcutKey, c.stored);
        // Comparing the file before and after shows that even a fallback to the default is not
        // written back.
        const std::string before = test::readText(file);
        EXPECT_EQ(Shortcut::stored(settings), c.expected) << c.what;
        EXPECT_EQ(test::readText(file), before) << c.what;
    }
}

TEST_F(ShortcutTest, StoringWritesTheObjectAsCompactTextInRecordOrderAndReadsBackTheSame) {
    const Shortcut shortcut{0xc9, Shortcut::meta | Shortcut::alt, QStringLiteral("Meta+Alt+É")};
    shortcut.store(settings);
    EXPECT_EQ(settings.string(AppSettings::hotKeyShortcutKey),
              "{\"keyCode\":201,\"modifiers\":6144,\"label\":\"Meta+Alt+\xC3\x89\"}");
    // A fresh UserDefaults reads from the file itself, so the value survives a round trip through
    // the disk.
    UserDefaults reopened(file);
    AppSettings later(reopened);
    EXPECT_EQ(Shortcut::stored(later), shortcut);
}

}  // namespace
}  // namespace drovane
