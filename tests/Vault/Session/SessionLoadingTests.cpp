// Where the session reads the vault: an unlock and the reload after a sync read it on the executor and the main
// thread only publishes what was read; a save or a delete changes the lists without reading the vault again, and a
// sync's reload reads only the items it changed. Item files removed behind the session's back show which reads
// happened: a full read would list them as unreadable.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Session/VaultLoad.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using drovane::test::SessionRig;
using State = VaultSession::State;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

fs::path itemFile(VaultSession& session, const UUID& id) {
    return session.store()->itemsURL() / (id.uuidString() + ".vitem");
}

std::vector<std::string> titles(const std::vector<ItemOverview>& items) {
    std::vector<std::string> result;
    for (const ItemOverview& item : items) result.push_back(item.title);
    return result;
}

// The titles in alphabetical order, for items saved within the same millisecond, whose order is anyone's.
std::vector<std::string> sortedTitles(const std::vector<ItemOverview>& items) {
    std::vector<std::string> result = titles(items);
    std::ranges::sort(result);
    return result;
}

std::vector<std::string> found(const VaultSession& session, const std::string& text) {
    return titles(session.index().query(text, std::nullopt, 100));
}

// Saves a login through the session (listed at once) and returns it as stored.
ItemOverview saveLogin(VaultSession& session, const std::string& title) {
    ItemOverview login = test::loginOverview(title);
    EXPECT_TRUE(test::saved(session, login, test::loginDetails("pw-" + title)));
    return login;
}

}  // namespace

TEST(SessionLoading, AnUnlockReadsTheItemsInTheBackgroundAndOnlyPublishesThemOnTheMainThread) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    std::vector<UUID> ids;
    for (const char* title : {"Mail", "Bank", "Forum"}) ids.push_back(saveLogin(session, title).id());
    session.lock();
    rig.sync().calls.clear();

    session.unlock(QString::fromStdString(SessionRig::masterPassword));
    EXPECT_TRUE(session.busy());
    rig.background.runWork();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_TRUE(session.items().empty());
    // Whatever the main thread would read now is gone: the list can only come from the background's read.
    for (const UUID& id : ids) fs::remove(itemFile(session, id));
    rig.background.deliver();

    EXPECT_EQ(session.state(), State::unlocked);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.items().size(), 3u);
    EXPECT_TRUE(session.corruptIDs().empty());
    EXPECT_EQ(found(session, "bank"), std::vector<std::string>{"Bank"});
    EXPECT_EQ(rig.sync().calls, (Calls{"unlocked", "request unlock 0"}));
}

TEST(SessionLoading, ASaveOrADeleteChangesTheListsWithoutReadingTheVaultAgain) {
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    ItemOverview mail = saveLogin(session, "Mail");
    const ItemOverview bank = saveLogin(session, "Bank");
    const ItemOverview forum = saveLogin(session, "Forum");
    fs::remove(itemFile(session, forum.id()));  // a full read would list it as unreadable
    int reloads = 0, itemChanges = 0;
    QObject::connect(&session, &VaultSession::reloaded, [&] { ++reloads; });
    QObject::connect(&session, &VaultSession::itemsChanged, [&] { ++itemChanges; });

    mail.title = "Mail (work)";
    ASSERT_TRUE(test::saved(session, mail, test::loginDetails("second")));
    EXPECT_EQ(titles(session.items()), (std::vector<std::string>{"Mail (work)", "Forum", "Bank"}));
    EXPECT_EQ(found(session, "work"), std::vector<std::string>{"Mail (work)"});
    EXPECT_TRUE(found(session, "mail (").size() == 1 && found(session, "Mail").size() == 1);

    session.deleteItem(bank.id());
    EXPECT_EQ(titles(session.items()), (std::vector<std::string>{"Mail (work)", "Forum"}));
    EXPECT_TRUE(found(session, "bank").empty());
    EXPECT_TRUE(session.corruptIDs().empty());
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(itemChanges, 2);
    EXPECT_EQ(rig.background.waiting(), 0u);

    // A full read sees what the session was not told.
    session.reload();
    EXPECT_EQ(titles(session.items()), (std::vector<std::string>{"Mail (work)"}));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{forum.id()});
}

TEST(SessionLoading, AReloadAfterASyncReadsOnlyTheChangedItemsInTheBackground) {
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    const ItemOverview mail = saveLogin(session, "Mail");
    ItemOverview bank = saveLogin(session, "Bank");
    const ItemOverview forum = saveLogin(session, "Forum");
    // What a sync round does to the store, which the session is not told about: one item changed, one deleted,
    // one new. And one unchanged item's file goes, which only a full read would notice.
    const std::shared_ptr<VaultStore> store = session.store();
    bank.title = "Bank (joint)";
    store->save(bank, test::loginDetails("joint"));
    store->deleteItem(forum.id());
    const UUID wiki = store->save(test::loginOverview("Wiki"), test::loginDetails("w")).id();
    fs::remove(itemFile(session, mail.id()));

    std::optional<std::exception_ptr> answer;
    session.reloadChanges([&](std::exception_ptr error) { answer = error; });
    EXPECT_EQ(sortedTitles(session.items()), (std::vector<std::string>{"Bank", "Forum", "Mail"}));
    rig.background.runWork();
    fs::remove(itemFile(session, wiki));  // the background read it already
    rig.background.deliver();

    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(sortedTitles(session.items()), (std::vector<std::string>{"Bank (joint)", "Mail", "Wiki"}));
    EXPECT_EQ(session.items().back().title, "Mail");
    EXPECT_TRUE(session.corruptIDs().empty());
    EXPECT_EQ(found(session, "joint"), std::vector<std::string>{"Bank (joint)"});
    EXPECT_TRUE(found(session, "forum").empty());
    EXPECT_EQ(found(session, "wiki"), std::vector<std::string>{"Wiki"});
}

// An item whose file is damaged in its details can still be found by its title, and is counted among the items that
// cannot be opened from the moment the vault is read: at the unlock, and when a sync brings such a file.
TEST(SessionLoading, AnItemWhoseDetailsDoNotOpenIsListedAndCountedByEveryRead) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    const ItemOverview mail = saveLogin(session, "Mail");
    ItemOverview bank = saveLogin(session, "Bank");
    session.lock();
    test::damageDetails(itemFile(session, mail.id()));

    rig.unlock();
    ASSERT_EQ(session.state(), State::unlocked);
    EXPECT_EQ(sortedTitles(session.items()), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{mail.id()});

    // A sync's reload of the changed items only.
    bank.title = "Bank (joint)";
    session.store()->save(bank, test::loginDetails("joint"));
    test::damageDetails(itemFile(session, bank.id()));
    session.reloadChanges();
    rig.background.runAll();
    EXPECT_EQ(sortedTitles(session.items()), (std::vector<std::string>{"Bank (joint)", "Mail"}));
    EXPECT_EQ(std::set<UUID>(session.corruptIDs().begin(), session.corruptIDs().end()),
              (std::set<UUID>{mail.id(), bank.id()}));

    // Saved anew, it opens again.
    ASSERT_TRUE(test::saved(session, mail, test::loginDetails("new")));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{bank.id()});
}

TEST(SessionLoading, AReloadAfterASyncIsDroppedWhenTheVaultIsLockedMeanwhile) {
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    saveLogin(session, "Mail");
    session.store()->save(test::loginOverview("Wiki"), test::loginDetails("w"));
    bool answered = false;
    session.reloadChanges([&](std::exception_ptr) { answered = true; });
    rig.background.runWork();
    session.lock();
    rig.background.runAll();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_TRUE(session.items().empty());
    EXPECT_FALSE(answered);
}

TEST(SessionLoading, AReloadAfterASyncThatChangedACategoryReadsEverything) {
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    const std::optional<UUID> work = session.saveCategory(std::nullopt, QStringLiteral("Work"), QStringLiteral("folder"),
                                                          QStringLiteral("blue"));
    ASSERT_TRUE(work);
    const std::vector<ItemOverview> stored = session.store()->loadOverviews().items;
    ItemOverview record = *std::ranges::find(stored, *work, &ItemOverview::id);
    record.title = "Office";
    session.store()->save(record, ItemDetails({{"icon", "briefcase"}, {"color", "red"}}, {}));
    session.reloadChanges();
    rig.background.runAll();
    ASSERT_EQ(session.categories().size(), 1u);
    EXPECT_EQ(session.categories()[0].name, QStringLiteral("Office"));
    EXPECT_EQ(session.categories()[0].colorName, QStringLiteral("red"));
}

// An item changed in a list sorted newest first lands where taking it out and putting it back would put it: before
// the others of its time, whichever way it moves and from wherever it starts.
TEST(VaultLoad, AReplacedItemTakesItsNewestFirstPlace) {
    std::vector<ItemOverview> list;
    for (const auto& [title, time] : {std::pair{"a", 9.0}, {"b", 7.0}, {"c", 7.0}, {"d", 5.0}, {"e", 3.0}}) {
        list.push_back(test::loginOverview(title));
        list.back().updatedAt = time;
    }
    for (size_t from = 0; from < list.size(); ++from) {
        for (double time : {10.0, 9.0, 8.0, 7.0, 6.0, 5.0, 3.0, 1.0}) {
            ItemOverview changed = list[from];
            changed.title += "'";
            changed.updatedAt = time;
            std::vector<ItemOverview> expected = list;
            expected.erase(expected.begin() + std::ptrdiff_t(from));
            const size_t place = VaultLoad::newestFirstPosition(expected, changed);
            expected.insert(expected.begin() + std::ptrdiff_t(place), changed);

            std::vector<ItemOverview> actual = list;
            EXPECT_EQ(VaultLoad::replaceNewestFirst(actual, actual.begin() + std::ptrdiff_t(from), changed), place)
                << from << " at " << time;
            EXPECT_EQ(titles(actual), titles(expected)) << from << " at " << time;
        }
    }
}


// A session whose item writes wait in `writes` for the test, unlocked, what the synchroniser was told forgotten.
class SessionWrites : public ::testing::Test {
  protected:
    SessionRig rig;
    test::ManualExecutor writes;
    VaultSession& session = started();
    std::vector<bool> answers;
    const std::function<void(bool)> answer = [this](bool written) { answers.push_back(written); };

  private:
    VaultSession& started() {
        rig.makeVault(rig.defaultVault());
        VaultSession& started = rig.start([&](VaultSession::Services& services) { services.writer = &writes; });
        rig.unlock();
        rig.sync().calls.clear();
        return started;
    }
};

// With a writer the session's item writes run there one after another and are applied as they come back, in the
// order asked; until then the lists are as they were.
TEST_F(SessionWrites, WritesAreAppliedAsTheyComeBackInTheOrderAsked) {
    ItemOverview mail = test::loginOverview("Mail");
    session.save(mail, test::loginDetails("first"), answer);
    mail.title = "Mail (work)";
    session.save(mail, test::loginDetails("second"), answer);
    EXPECT_TRUE(session.items().empty());
    EXPECT_EQ(writes.waiting(), 2u);
    writes.runNext();
    EXPECT_EQ(titles(session.items()), std::vector<std::string>{"Mail"});
    writes.runNext();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(titles(session.items()), std::vector<std::string>{"Mail (work)"});
    EXPECT_EQ(session.store()->details(mail.id()).fields.at("password"), "second");
    EXPECT_EQ(found(session, "work"), std::vector<std::string>{"Mail (work)"});

    session.deleteItem(mail.id(), answer);
    EXPECT_EQ(session.items().size(), 1u);
    writes.runAll();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(session.items().empty());
    EXPECT_EQ(rig.sync().calls,
              (Calls{"request item saved 2", "request item saved 2", "request item deleted 2"}));
    EXPECT_FALSE(session.lastError());
}

// A lock before a write comes back: what was written stays on disk for the next unlock, nothing is applied to the
// locked session and a write the lock stopped is not reported as a failure there.
TEST_F(SessionWrites, ALockBeforeAWriteComesBackLeavesTheLockedSessionAlone) {
    session.save(test::loginOverview("Mail"), test::loginDetails("pw"), answer);
    writes.runWork();
    session.save(test::loginOverview("Bank"), test::loginDetails("pw"), answer);
    session.lock();
    writes.runAll();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));  // the second found the keys gone
    EXPECT_TRUE(session.items().empty());
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(rig.sync().calls, Calls{"locked"});  // and no sync asked for the write

    rig.unlock();
    EXPECT_EQ(titles(session.items()), std::vector<std::string>{"Mail"});
}
