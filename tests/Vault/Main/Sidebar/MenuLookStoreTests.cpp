/*
 * Tests MenuLookStore against real settings kept in a JSON file inside a temporary directory. They
 * cover the looks it shows when nothing, something readable or something unreadable is stored
 * under its key, and how set and reset change the shown look, the revision count and the stored
 * text. They also check that what it writes reads back through a fresh UserDefaults over the same
 * file. A store reads its key when it is constructed, so each test stores its starting value first
 * and builds the store after.
 */
#include <gtest/gtest.h>

#include "Main/MenuLookStore.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "Support/TempDir.h"

using namespace drovane;
using nlohmann::json;

namespace {

// Each test gets a new temporary directory, so nothing stored carries over from one test to the
// next.
class MenuLookStoreTest : public ::testing::Test {
  protected:
    // Yields nullopt while nothing is stored under the key. Tests compare this exact text when
    // compactness or key order matters.
    std::optional<std::string> stored() const { return settings.string(MenuLookStore::menuLooksKey); }
    // The stored text read back as JSON (key order ignored).
    json storedJSON() const { return json::parse(stored().value()); }

    // Must stay declared before defaults and settings, which are built from it in declaration
    // order.
    test::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
};

// Shorthand for the entry most tests change.
const MenuEntry login = MenuEntry::login;

// With empty settings, constructing a store writes nothing and its revision starts at 0.
TEST_F(MenuLookStoreTest, WithoutStoredValueEveryEntryShowsItsDefault) {
    MenuLookStore store(settings);
    for (MenuEntry entry : MenuEntry::allCases()) {
        EXPECT_EQ(store.look(entry), entry.defaultLook()) << entry.rawValue();
        EXPECT_FALSE(store.isCustomised(entry)) << entry.rawValue();
    }
    EXPECT_EQ(store.revision(), 0);
    EXPECT_FALSE(stored());
}

// Each row: what is stored under "menuLooks" before the store loads, and what the store then shows.
TEST_F(MenuLookStoreTest, LoadingTable) {
    // One case of the loading table.
    struct Row {
        const char* name;
        std::optional<json> storedValue;        // nullopt: nothing stored
        std::map<std::string, MenuLook> shown;  // entries showing something other than their default
        // How many members the store keeps. This includes members equal to a default and members
        // no entry shows. Every row with any unreadable member expects 0, so one bad look drops
        // the whole value.
        size_t overrides;
    };
    // Most rows store JSON strings holding text, not parsed JSON. The "not text" row stores a JSON
    // object and is rejected even though its content would read, so only a string value is
    // accepted. Names outside the entries' own icons and colours, such as "rocket" and "gold", are
    // shown as stored.
    const Row table[] = {
        {"nothing", std::nullopt, {}, 0},
        {"one override",
         json(R"({"login":{"icon":"drovane.login","color":"red"}})"),
         {{"login", {"drovane.login", "red"}}},
         1},
        {"extra members ignored",
         json(R"({"sshKey":{"color":"pink","icon":"key","size":3}})"),
         {{"sshKey", {"key", "pink"}}},
         1},
        {"default kept as read", json(R"({"all":{"icon":"drovane.allItems","color":"blue"}})"), {}, 1},
        {"unknown member kept, shown nowhere", json(R"({"Login":{"icon":"x","color":"red"}})"), {}, 1},
        {"names outside the vocabulary kept",
         json(R"({"recent":{"icon":"rocket","color":"gold"}})"),
         {{"recent", {"rocket", "gold"}}},
         1},
        {"one look lacks its colour", json(R"({"login":{"icon":"a","color":"red"},"all":{"icon":"b"}})"), {}, 0},
        {"colour is a number", json(R"({"login":{"icon":"a","color":1}})"), {}, 0},
        {"look is not an object", json(R"({"login":"red"})"), {}, 0},
        {"array", json(R"([{"icon":"a","color":"red"}])"), {}, 0},
        {"not JSON", json("{login: red"), {}, 0},
        {"empty text", json(""), {}, 0},
        {"not text", json::parse(R"({"login":{"icon":"a","color":"red"}})"), {}, 0},
        {"empty object", json("{}"), {}, 0},
    };
    // All rows share one settings object, so each row sets or removes the key before loading.
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        if (row.storedValue)
            settings.set(MenuLookStore::menuLooksKey, *row.storedValue);
        else
            settings.remove(MenuLookStore::menuLooksKey);
        // Snapshot taken so the end of the row can prove that loading wrote nothing.
        const std::optional<json> before = settings.value(MenuLookStore::menuLooksKey);

        // A new store per row, reading whatever this row left under the key.
        MenuLookStore store(settings);
        EXPECT_EQ(store.overrides().size(), row.overrides);
        for (MenuEntry entry : MenuEntry::allCases()) {
            const auto shown = row.shown.find(entry.rawValue());
            // Entries not listed in the row's shown map must show their own default.
            EXPECT_EQ(store.look(entry), shown != row.shown.end() ? shown->second : entry.defaultLook())
                << entry.rawValue();
        }
        // Loading never rewrites what it found, readable or not.
        EXPECT_EQ(settings.value(MenuLookStore::menuLooksKey), before);
    }
}

// Setting only the colour on an entry with no override takes the icon from its default. Setting it
// back to the default colour removes the override but leaves "{}" stored rather than no key. Two
// sets give revision 2.
TEST_F(MenuLookStoreTest, RecolouringStoresBothPartsAndBackToDefaultLeavesEmptyObject) {
    MenuLookStore store(settings);
    store.set(login, std::nullopt, QStringLiteral("red"));
    EXPECT_TRUE(store.isCustomised(login));
    EXPECT_EQ(store.look(login), (MenuLook{"drovane.login", "red"}));
    EXPECT_EQ(storedJSON(), json::parse(R"({"login":{"icon":"drovane.login","color":"red"}})"));
    // No space anywhere means the text is written compactly.
    EXPECT_EQ(stored()->find(' '), std::string::npos) << "compact";

    store.set(login, std::nullopt, QStringLiteral("blue"));
    EXPECT_FALSE(store.isCustomised(login));
    EXPECT_EQ(stored(), "{}");
    EXPECT_EQ(store.revision(), 2);
}

// A set that changes nothing and a reset with nothing to remove still count a revision and write.
// changed carries the new revision each time.
TEST_F(MenuLookStoreTest, EveryChangeCountsAndWritesEvenWhenNothingDiffers) {
    MenuLookStore store(settings);
    std::vector<int> changed;
    // Collects the revision passed with each changed signal, in order.
    QObject::connect(&store, &MenuLookStore::changed, [&](int revision) { changed.push_back(revision); });
    store.set(login, QStringLiteral("drovane.login"), std::nullopt);  // the current icon again
    EXPECT_EQ(store.revision(), 1);
    EXPECT_EQ(stored(), "{}");
    store.reset(MenuEntry::webhook);  // no override to remove
    EXPECT_EQ(store.revision(), 2);
    EXPECT_EQ(changed, (std::vector<int>{1, 2}));
}

// Icon and colour are kept apart. The entry counts as customised while either one differs from its
// default, here {"drovane.database", "green"}.
TEST_F(MenuLookStoreTest, IconAndColourChangeIndependently) {
    MenuLookStore store(settings);
    store.set(MenuEntry::dbCredential, QStringLiteral("key"), std::nullopt);
    store.set(MenuEntry::dbCredential, std::nullopt, QStringLiteral("teal"));
    EXPECT_EQ(store.look(MenuEntry::dbCredential), (MenuLook{"key", "teal"}));
    store.set(MenuEntry::dbCredential, QStringLiteral("drovane.database"), std::nullopt);
    EXPECT_EQ(store.look(MenuEntry::dbCredential), (MenuLook{"drovane.database", "teal"}));
    EXPECT_TRUE(store.isCustomised(MenuEntry::dbCredential));
    store.set(MenuEntry::dbCredential, std::nullopt, QStringLiteral("green"));
    EXPECT_FALSE(store.isCustomised(MenuEntry::dbCredential));
}

// The inner block destroys the first store before the file is read again. sshKey keeps both parts
// and all keeps its icon with the default colour. home is reset, so it is removed, which leaves 2
// overrides. A new store starts at revision 0.
TEST_F(MenuLookStoreTest, RoundTripThroughUserDefaults) {
    {
        MenuLookStore store(settings);
        store.set(MenuEntry::sshKey, QStringLiteral("shield"), QStringLiteral("red"));
        store.set(MenuEntry::home, std::nullopt, QStringLiteral("pink"));
        store.set(MenuEntry::all, QStringLiteral("star"), std::nullopt);
        store.reset(MenuEntry::home);
    }
    // A second UserDefaults over the same file reads what the first store wrote.
    UserDefaults reread(dir / "defaults.json");
    AppSettings rereadSettings(reread);
    MenuLookStore store(rereadSettings);
    EXPECT_EQ(store.look(MenuEntry::sshKey), (MenuLook{"shield", "red"}));
    EXPECT_EQ(store.look(MenuEntry::all), (MenuLook{"star", "blue"}));
    EXPECT_EQ(store.look(MenuEntry::home), MenuEntry(MenuEntry::home).defaultLook());
    EXPECT_EQ(store.overrides().size(), 2u);
    EXPECT_EQ(store.revision(), 0);
}

// Members stay in the order they were added: "webhook" stays ahead of "all", though "all" would
// sort first.
TEST_F(MenuLookStoreTest, KeysKeepTheirOrderRatherThanBeingSorted) {
    MenuLookStore store(settings);
    store.set(MenuEntry::webhook, std::nullopt, QStringLiteral("red"));
    store.set(MenuEntry::all, std::nullopt, QStringLiteral("red"));
    EXPECT_EQ(
        stored(),
        R"({"webhook":{"icon":"drovane.webhook","color":"red"},"all":{"icon":"drovane.allItems","color":"red"}})");
}

// A member the store does not know, "future", survives both a set and a reset of another entry.
TEST_F(MenuLookStoreTest, UnknownMembersSurviveLaterChanges) {
    settings.set(MenuLookStore::menuLooksKey, R"({"future":{"icon":"x","color":"y"}})");
    MenuLookStore store(settings);
    store.set(login, std::nullopt, QStringLiteral("red"));
    store.reset(login);
    EXPECT_EQ(storedJSON(), json::parse(R"({"future":{"icon":"x","color":"y"}})"));
}

// This value is unreadable because one look lacks its colour, so loading leaves its text
// untouched. The first change then writes only the new override, so the login and all members of
// the old text are gone.
TEST_F(MenuLookStoreTest, UnreadableValueStaysUntilTheFirstChangeReplacesIt) {
    const std::string unreadable = R"({"login":{"icon":"a","color":"red"},"all":{"icon":"b"}})";
    settings.set(MenuLookStore::menuLooksKey, unreadable);
    MenuLookStore store(settings);
    EXPECT_EQ(stored(), unreadable);
    store.set(MenuEntry::favorites, std::nullopt, QStringLiteral("teal"));
    EXPECT_EQ(storedJSON(), json::parse(R"({"favorites":{"icon":"drovane.favorites","color":"teal"}})"));
}

// A directory at the file's path makes every write fail. The store still shows the new look and
// counts the revision.
TEST_F(MenuLookStoreTest, FailedWriteKeepsTheChangeInMemory) {
    MenuLookStore store(settings);
    std::filesystem::create_directory(dir / "defaults.json");  // the file can no longer be written
    store.set(login, std::nullopt, QStringLiteral("red"));
    EXPECT_EQ(store.look(login), (MenuLook{"drovane.login", "red"}));
    EXPECT_EQ(store.revision(), 1);
}

}  // namespace
