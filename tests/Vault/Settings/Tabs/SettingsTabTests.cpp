// The settings pages' raw values and the stored choice: only the exact raw values name a page, anything else reads
// as General and is left stored as it was.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Settings/SettingsTab.h"
#include "Support/TempDir.h"

using namespace drovane;

TEST(SettingsTab, RawValuesAndLabelsInTabOrder) {
    const std::string raw[] = {"general", "security", "sync", "browsers", "vault"};
    const QString labels[] = {"General", "Security", "Sync", "Browsers", "Vault"};
    // The count is checked first because the loop indexes both arrays by position in
    // SettingsTabs::all, so a sixth page would read past their ends.
    ASSERT_EQ(SettingsTabs::all.size(), 5u);
    for (size_t i = 0; i < SettingsTabs::all.size(); ++i) {
        EXPECT_EQ(SettingsTabs::rawValue(SettingsTabs::all[i]), raw[i]);
        EXPECT_EQ(SettingsTabs::label(SettingsTabs::all[i]), labels[i]);
        // Each raw value maps back to its own page, so rawValue and fromRawValue round-trip for
        // all five pages.
        EXPECT_EQ(SettingsTabs::fromRawValue(raw[i]), SettingsTabs::all[i]);
    }
}

TEST(SettingsTab, StoredChoiceReadsGeneralUnlessExactlyARawValueAndIsNotRewritten) {
    struct Case {
        std::optional<std::string> stored;
        SettingsTab shown;
    };
    // Matching is exact: "Sync" differs only in case, " security" only by a leading space, and ""
    // is empty, yet each reads as General, just as an absent key or an unknown word does.
    const Case cases[] = {{std::nullopt, SettingsTab::general}, {"vault", SettingsTab::vault},
                          {"browsers", SettingsTab::browsers},  {"Sync", SettingsTab::general},
                          {"", SettingsTab::general},           {" security", SettingsTab::general},
                          {"settings", SettingsTab::general}};
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so nothing stored by the previous case carries over.
        test::TempDir folder;
        UserDefaults defaults(folder.path() / "defaults.json");
        AppSettings settings(defaults);
        // With nullopt nothing is written, so the key stays absent and string() below must return
        // nullopt.
        if (c.stored) settings.set(AppSettings::settingsTabKey, *c.stored);
        EXPECT_EQ(SettingsTabs::stored(settings), c.shown) << c.stored.value_or("(absent)");
        // Reading never rewrites the stored text: "Sync" is still "Sync" afterwards.
        EXPECT_EQ(settings.string(AppSettings::settingsTabKey), c.stored) << "left as it was";
    }
}

TEST(SettingsTab, StoringWritesTheRawValueAndAnnouncesIt) {
    test::TempDir folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    AppSettings settings(defaults);
    QStringList keys;
    QObject::connect(&settings, &AppSettings::changed, [&](const QString& key) { keys << key; });
    SettingsTabs::store(settings, SettingsTab::browsers);
    EXPECT_EQ(settings.string(AppSettings::settingsTabKey), "browsers");
    // A single store sends exactly one change signal, carrying the key's name.
    EXPECT_EQ(keys, QStringList{"settingsTab"});
    // Another AppSettings over the same file (the next launch) finds it.
    UserDefaults reread(folder.path() / "defaults.json");
    EXPECT_EQ(SettingsTabs::stored(AppSettings(reread)), SettingsTab::browsers);
}
