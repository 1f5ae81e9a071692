// The quick actions of a row's context menu: the entries each kind offers, and what they do to a real vault.

#include <gtest/gtest.h>

#include "ItemListFixtures.h"
#include "Main/ItemQuickActions.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

namespace drovane::test {
namespace {

using Action = ItemQuickActions::Action;
using Entry = ItemQuickActions::Entry;

// Builds a login-free overview with a fresh random id and the given kind, user name, favorite flag
// and title; every other field is empty or fixed, so the cases differ only in what the menu
// depends on.
ItemOverview overview(ItemType type, std::optional<std::string> username, bool favorite,
                      const std::string& title = "Item") {
    return ItemOverview(UUID::random(), type, title, std::move(username), {}, {}, {}, std::nullopt, favorite, 1, 1);
}

// Flattens a menu to its titles, writing each divider as "—", so a whole menu compares as one list
// in a single expectation.
std::vector<QString> titles(const std::vector<Entry>& entries) {
    std::vector<QString> titles;
    for (const Entry& entry : entries) titles.push_back(entry.action == Action::divider ? "—" : entry.title);
    return titles;
}

// Across these cases every menu ends with a divider and a favorite entry whose wording follows the
// flag; "Copy username" appears exactly when a user name is present, even an empty one; among
// these kinds only logins offer a one-time code.
TEST(ItemQuickActions, EachKindsEntries) {
    struct Case {
        ItemType type;
        std::optional<std::string> username;
        bool favorite;
        std::vector<QString> expected;
    } cases[] = {
        {ItemType::login,
         "octo",
         false,
         {"Copy password", "Copy username", "Copy one-time code", "—", "Add to favorites"}},
        {ItemType::login, std::nullopt, true, {"Copy password", "Copy one-time code", "—", "Remove from favorites"}},
        // An empty user name is still a user name.
        {ItemType::dbCredential, "", false, {"Copy password", "Copy username", "—", "Add to favorites"}},
        {ItemType::apiKey, std::nullopt, false, {"Copy API key", "—", "Add to favorites"}},
        {ItemType::sshKey, "deploy", true, {"Copy private key", "Copy username", "—", "Remove from favorites"}},
        {ItemType::webhook, std::nullopt, false, {"Copy url", "—", "Add to favorites"}},
        {ItemType::secureNote, std::nullopt, false, {"Copy notes", "—", "Add to favorites"}},
    };
    // The kind's raw value is streamed on failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(titles(ItemQuickActions::entries(overview(c.type, c.username, c.favorite))), c.expected)
            << c.type.rawValue();
}

class ItemQuickActionsTest : public ::testing::Test {
  protected:
    // Every test starts from an unlocked session, and the actions work on that session, this
    // fixture's clipboard and the rig's settings, so what they do lands in the rig's vault.
    void SetUp() override {
        session = &rig.startUnlocked();
        actions = std::make_unique<ItemQuickActions>(*session, clipboard, rig.settings);
    }

    // Saved one after another, so the last one is the newest.
    ItemOverview save(const std::string& title, ItemFields fields, std::optional<std::string> username = std::nullopt,
                      ItemType type = ItemType::login) {
        // Moving the clock on a millisecond before each save gives every save a later time than
        // the one before.
        ItemOverview item = overview(type, std::move(username), false, title);
        nextMillisecond();
        // The stored copy is returned rather than `item`, so callers hold what the session kept,
        // such as its update time.
        EXPECT_TRUE(test::saved(*session, item, ItemDetails(std::move(fields), {})));
        return stored(item.id());
    }
    // Searches the session's items linearly; an id it does not hold throws, so the test fails
    // instead of reading a missing item.
    ItemOverview stored(const UUID& id) {
        for (const ItemOverview& item : session->items())
            if (item.id() == id) return item;
        throw std::runtime_error("no such item");
    }

    SessionRig rig;
    VaultSession* session = nullptr;
    // Declared after `rig`, so the fake clipboard and clock it wraps already exist when it is
    // built.
    Clipboard clipboard{rig.fakeClipboard, rig.time};
    std::unique_ptr<ItemQuickActions> actions;
};

TEST_F(ItemQuickActionsTest, CopiesGoToTheClipboardConcealedAndAreCleared) {
    // With twelve seconds, the copy survives 11.9 s and is gone 0.2 s later, at 12.1 s.
    rig.settings.setClipboardSeconds(12);
    const ItemOverview login = save("Bank", {{"password", "hunter2"}}, "alice");
    const ItemOverview key = save("Stripe", {{"apiKey", "sk_live_1"}}, std::nullopt, ItemType::apiKey);

    // For an API key the secret copied is its "apiKey" field.
    actions->perform(Action::copySecret, key);
    EXPECT_EQ(rig.fakeClipboard.text, "sk_live_1");
    EXPECT_TRUE(rig.fakeClipboard.concealed);

    actions->perform(Action::copyUsername, login);
    EXPECT_EQ(rig.fakeClipboard.text, "alice");
    EXPECT_TRUE(rig.fakeClipboard.concealed);
    rig.time.advance(11.9);
    EXPECT_EQ(rig.fakeClipboard.text, "alice");
    rig.time.advance(0.2);
    EXPECT_EQ(rig.fakeClipboard.text, "");

    // A login without an authenticator key says so, and copies nothing.
    actions->perform(Action::copyOneTimeCode, login);
    // The failure is reported through the session's last error, not through the clipboard.
    ASSERT_TRUE(session->lastError());
    EXPECT_TRUE(session->lastError()->endsWith("This item has no one-time code."))
        << session->lastError()->toStdString();
    EXPECT_EQ(rig.fakeClipboard.text, "");
}

TEST_F(ItemQuickActionsTest, AFavouriteToggleKeepsTheSecretsAndMakesTheItemTheNewest) {
    const ItemOverview older = save("Bank", {{"password", "hunter2"}, {"notes", "pin 1234"}});
    save("Mail", {{"password", "mail"}});
    // The session lists the newest item first, so the later save, "Mail", leads.
    ASSERT_EQ(session->items().front().title, "Mail");

    // Moving the clock on makes the toggle's update time strictly later than the save's.
    nextMillisecond();
    actions->perform(Action::toggleFavorite, older);
    const ItemOverview toggled = session->items().front();
    EXPECT_EQ(toggled.id(), older.id());
    EXPECT_TRUE(toggled.favorite);
    EXPECT_GT(toggled.updatedAt, older.updatedAt);
    EXPECT_EQ(session->store()->details(older.id()).fields,
              (ItemFields{{"password", "hunter2"}, {"notes", "pin 1234"}}));
    // The toggle is a saved change, so it leaves a request in the sync fake's call log.
    ASSERT_FALSE(rig.sync().calls.empty());
    EXPECT_TRUE(rig.sync().calls.back().starts_with("request ") && rig.sync().calls.back().ends_with(" 2"))
        << rig.sync().calls.back();

    // Toggling the already favorite copy turns the flag back off.
    actions->toggleFavorite(toggled);
    EXPECT_FALSE(session->items().front().favorite);
}

// A sync took another computer's change of the item after the menu opened on its row: the toggle changes only the
// flag, and the change stays.
TEST_F(ItemQuickActionsTest, AFavouriteToggleKeepsAChangeTheRowDidNotShowYet) {
    // `shown` plays the row's copy; the edit below changes the stored item behind it without the
    // row knowing.
    const ItemOverview shown = save("Bank", {{"password", "hunter2"}}, "alice");
    VaultStore::ItemCopy meanwhile = session->store()->readForEdit(shown.id());
    meanwhile.overview.title = "Bank (joint)";
    meanwhile.overview.username = "bob";
    meanwhile.details.fields["notes"] = "from the other computer";
    session->store()->save(meanwhile.overview, meanwhile.details);

    // The toggle is given the stale overview, yet must not write its old title or user name back.
    actions->perform(Action::toggleFavorite, shown);
    const ItemOverview toggled = stored(shown.id());
    EXPECT_TRUE(toggled.favorite);
    EXPECT_EQ(toggled.title, "Bank (joint)");
    EXPECT_EQ(toggled.username, "bob");
    EXPECT_EQ(session->store()->details(shown.id()).fields.at("notes"), "from the other computer");
}

TEST_F(ItemQuickActionsTest, AFavouriteToggleOfUnreadableDetailsChangesNothingAndSaysSo) {
    const ItemOverview item = save("Bank", {{"password", "hunter2"}});
    // With the details unreadable, the toggle leaves the stored flag off and the error names the
    // item by its title in curly quotes.
    rig.spoilDetails(item.id());
    actions->toggleFavorite(item);
    EXPECT_FALSE(stored(item.id()).favorite);
    ASSERT_TRUE(session->lastError());
    EXPECT_TRUE(session->lastError()->contains(QStringLiteral("\u201CBank\u201D")))
        << session->lastError()->toStdString();

    // Once locked, the same call fails with the locked message instead.
    session->lock();
    actions->toggleFavorite(item);  // the store is there but locked: details cannot be read
    EXPECT_EQ(session->lastError(), QStringLiteral("The vault is locked.")) << session->lastError()->toStdString();
}

}  // namespace
}  // namespace drovane::test
