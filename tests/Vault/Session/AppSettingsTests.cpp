/*
 * Tests AppSettings over a UserDefaults JSON file whose folder does not yet exist. Each typed
 * reader returns the stored value when its JSON type and range fit, and its default otherwise.
 * registerDefaults supplies three defaults in memory without writing. Every read goes back to the
 * file. A write stores the value first and then emits changed with its key; a failed write throws
 * VaultError and emits nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "AppIdentity.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class AppSettingsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // The config folder does not exist yet, so the first write must create it.
    fs::path file = dir / "config/defaults.json";
    UserDefaults defaults{file};
    AppSettings settings{defaults};

    // Every test starts with the registered defaults, as at application start.
    void SetUp() override { settings.registerDefaults(); }
};

// Every typed setting of the session and the item views, read as its reader sees it.
json read(const AppSettings& settings, std::string_view key) {
    // Maps a key to its typed reader and returns the result as JSON, so one table can compare
    // settings of several types.
    if (key == AppSettings::autoLockMinutesKey) return settings.autoLockMinutes();
    if (key == AppSettings::clipboardSecondsKey) return settings.clipboardSeconds();
    if (key == AppSettings::hotKeyEnabledKey) return settings.hotKeyEnabled();
    if (key == AppSettings::autoTypeEnabledKey) return settings.autoTypeEnabled();
    if (key == AppSettings::allowScreenCaptureKey) return settings.allowScreenCapture();
    if (key == AppSettings::settingsTabKey) return settings.settingsTab();
    // A key without a reader fails the test instead of being compared silently.
    ADD_FAILURE() << "no reader for " << key;
    return nullptr;
}

}  // namespace

TEST_F(AppSettingsTest, AFirstStartReadsTheDefaultsWithoutWritingAnything) {
    struct Case {
        std::string_view key;
        json expected;
    };
    // Only the first three come from registered defaults; the other readers supply their defaults
    // themselves.
    for (const Case& c :
         {Case{AppSettings::autoLockMinutesKey, 10}, Case{AppSettings::clipboardSecondsKey, 30},
          Case{AppSettings::hotKeyEnabledKey, true}, Case{AppSettings::autoTypeEnabledKey, false},
          Case{AppSettings::allowScreenCaptureKey, false}, Case{AppSettings::settingsTabKey, "general"}})
        EXPECT_EQ(read(settings, c.key), c.expected) << c.key;
    // The idle limit is the lock minutes in seconds: 10 × 60 = 600.
    EXPECT_DOUBLE_EQ(settings.idleLimitSeconds(), 600);
    // Exactly three defaults are registered, and registering never writes the file.
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (json{{"autoLockMinutes", 10}, {"clipboardSeconds", 30}, {"hotKeyEnabled", true}}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AppSettingsTest, AStoredValueReadsAsStoredAndOneOfTheWrongTypeReadsAsTheDefault) {
    struct Case {
        std::string_view key;
        json stored;
        json expected;
    };
    // Whole-number readers accept numbers and drop a fraction (12.7 reads as 12). They reject
    // text, booleans, objects, arrays and values too large for them (1e300, 2^64 − 1), and a
    // negative value passes through. Boolean readers accept only JSON booleans, so 0, 1, "false"
    // and "yes" fall back. The settings tab accepts only known tab names, so "privacy" reads as
    // "general".
    const Case cases[] = {
        {AppSettings::autoLockMinutesKey, 5, 5},
        {AppSettings::autoLockMinutesKey, 0, 0},  // the user's "never"
        {AppSettings::autoLockMinutesKey, "5", 10},
        {AppSettings::autoLockMinutesKey, json::array({5}), 10},
        {AppSettings::clipboardSecondsKey, 90, 90},
        {AppSettings::clipboardSecondsKey, -1, -1},
        {AppSettings::clipboardSecondsKey, 12.7, 12},
        {AppSettings::clipboardSecondsKey, "abc", 30},
        {AppSettings::clipboardSecondsKey, true, 30},
        {AppSettings::clipboardSecondsKey, 1e300, 30},
        {AppSettings::clipboardSecondsKey, json(uint64_t(18446744073709551615u)), 30},
        {AppSettings::clipboardSecondsKey, json::object(), 30},
        {AppSettings::hotKeyEnabledKey, false, false},
        {AppSettings::hotKeyEnabledKey, 0, true},
        {AppSettings::hotKeyEnabledKey, "false", true},
        {AppSettings::autoTypeEnabledKey, true, true},
        {AppSettings::autoTypeEnabledKey, "yes", false},
        {AppSettings::allowScreenCaptureKey, 1, false},
        {AppSettings::settingsTabKey, "sync", "sync"},
        {AppSettings::settingsTabKey, "vault", "vault"},
        {AppSettings::settingsTabKey, "privacy", "general"},
        {AppSettings::settingsTabKey, 2, "general"},
    };
    for (const Case& c : cases) {
        // Writes past AppSettings straight into the defaults, as a hand-edited or foreign file
        // would.
        defaults.set(c.key, c.stored);
        EXPECT_EQ(read(settings, c.key), c.expected) << c.key << " stored as " << c.stored.dump();
    }
}

TEST_F(AppSettingsTest, RemovingAStoredValueBringsTheRegisteredDefaultBack) {
    settings.setAutoLockMinutes(5);
    EXPECT_EQ(settings.autoLockMinutes(), 5);
    // 5 × 60 = 300.
    EXPECT_DOUBLE_EQ(settings.idleLimitSeconds(), 300);
    // With the stored value gone, the registered 10 shows through again.
    settings.remove(AppSettings::autoLockMinutesKey);
    EXPECT_EQ(settings.autoLockMinutes(), 10);
}

TEST_F(AppSettingsTest, EveryReadAsksTheFileSoAChangeByAnotherWriterShowsAtOnce) {
    EXPECT_EQ(settings.clipboardSeconds(), 30);
    // A second UserDefaults on the same file plays the other writer, and the first settings object
    // sees its value without reopening.
    UserDefaults otherProcess(file);
    otherProcess.set(AppSettings::clipboardSecondsKey, 45);
    EXPECT_EQ(settings.clipboardSeconds(), 45);
}

TEST_F(AppSettingsTest, AWriteStoresTheValueAndSignalsItsKeyAfterwards) {
    std::vector<QString> changed;
    int readInSlot = 0;
    QObject::connect(&settings, &AppSettings::changed, [&](const QString& key) {
        changed.push_back(key);
        // Reading inside the slot shows that the value is already stored when changed is emitted.
        readInSlot = int(settings.clipboardSeconds());
    });

    settings.setClipboardSeconds(12);
    EXPECT_EQ(changed, std::vector<QString>{"clipboardSeconds"});
    EXPECT_EQ(readInSlot, 12);
    // The file holds only what was written; registered defaults never reach it.
    EXPECT_EQ(json::parse(test::readText(file)), (json{{"clipboardSeconds", 12}}));

    settings.setSettingsTab("browsers");
    settings.setAllowScreenCapture(true);
    EXPECT_EQ(changed, (std::vector<QString>{"clipboardSeconds", "settingsTab", "allowScreenCapture"}));
    EXPECT_EQ(settings.settingsTab(), "browsers");
    EXPECT_TRUE(settings.allowScreenCapture());
}

TEST_F(AppSettingsTest, AWriteThatFailsThrowsAndSignalsNothing) {
    // The folder of the file cannot be made: a plain file stands where it should be.
    std::ofstream(dir / "blocked") << "x";
    UserDefaults blockedDefaults(dir / "blocked/defaults.json");
    AppSettings blocked(blockedDefaults);
    blocked.registerDefaults();
    int changes = 0;
    QObject::connect(&blocked, &AppSettings::changed, [&] { ++changes; });
    EXPECT_THROW(blocked.setClipboardSeconds(5), VaultError);
    EXPECT_EQ(changes, 0);
    // The failed write left the default in place.
    EXPECT_EQ(blocked.clipboardSeconds(), 30);
}

TEST_F(AppSettingsTest, TheDefaultVaultFolderIsVaultPathWhenItIsNonEmptyText) {
    struct Case {
        json stored;  // null: absent
        fs::path expected;
    };
    const fs::path standard = AppIdentity::defaultVaultURL();
    // Absent, empty or non-text values give the standard folder. Any other text is returned as
    // written, with no tilde expansion, no normalisation and no check that it exists.
    const Case cases[] = {
        {nullptr, standard},
        {"", standard},
        {5, standard},
        {"/nowhere/that/exists/My Vault", "/nowhere/that/exists/My Vault"},
        {"~/vault/../x", "~/vault/../x"},  // used unchanged
    };
    for (const Case& c : cases) {
        // A null case stands for no stored value.
        defaults.set(AppSettings::vaultPathKey, c.stored);
        EXPECT_EQ(settings.vaultURL(), c.expected) << c.stored.dump();
    }
}
