/*
 * Tests how the session keeps categories, mostly on a rig whose vault in the default workspace is
 * unlocked. A category is stored as an item of type category. Its title is the name, and its
 * details hold the fields "icon" and "color". The session's category list is sorted with
 * sortByName. Saving or deleting a category asks the recording synchroniser for a sync, and a
 * failed save asks for nothing. Deleting a category rewrites its members without a category and
 * drops it from the sync selection. The session changes its lists in place, so the vault is not
 * read again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using drovane::test::SessionRig;

namespace {

// Keeps the list's order, so a comparison with an expected vector checks the sort as well as the
// names.
std::vector<QString> names(const std::vector<CategoryInfo>& categories) {
    std::vector<QString> result;
    for (const CategoryInfo& category : categories) result.push_back(category.name);
    return result;
}

// A rig with an unlocked vault in the default workspace.
struct UnlockedRig : SessionRig {
    UnlockedRig() { startUnlocked(); }
    // Reads the overviews back from the store, not from the session's lists, so the result shows
    // what was actually written. It throws when the id is not stored.
    ItemOverview stored(const UUID& id) {
        for (ItemOverview& overview : session().store()->loadOverviews().items)
            if (overview.id() == id) return overview;
        throw std::runtime_error("no such item");
    }
    // Writes straight to the store and bypasses the session, so the session's lists see the item
    // only after a reload.
    UUID saveMember(const std::string& title, const UUID& category) {
        ItemOverview item = test::loginOverview(title);
        item.categoryID = category;
        return session().store()->save(item, test::loginDetails("pw-" + title)).id();
    }
};

// Lets the store's clock move on, so that a second save carries a later updatedAt.
void nextMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace

TEST(CategoryOrder, NamesSortInTheUsersLocaleIgnoringCaseAndTiesKeepTheirOrder) {
    const struct {
        std::vector<QString> given, sorted;
    } cases[] = {
        {{"Zeta", "alpha", "Beta"}, {"alpha", "Beta", "Zeta"}},
        {{"beta", "Alpha", "alpha"}, {"Alpha", "alpha", "beta"}},
        {{"beta", "alpha", "Alpha"}, {"alpha", "Alpha", "beta"}},
        {{}, {}},
    };
    // Each case gets fresh random ids. The second and third cases give "Alpha" and "alpha" in both
    // orders and expect that order kept, so the sort has to be stable.
    for (const auto& c : cases) {
        std::vector<CategoryInfo> categories;
        for (const QString& name : c.given) categories.push_back({UUID::random(), name});
        sortByName(categories);
        EXPECT_EQ(names(categories), c.sorted);
    }
}

TEST(SessionCategories, TheListIsSortedByNameWithTheNewestFirstAmongEqualNames) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    for (const char* name : {"Zeta", "alpha", "Beta"}) session.saveCategory(std::nullopt, name, "folder", "blue");
    // The two names are equal ignoring case, and the pause gives the second save a later
    // updatedAt. The session lists the newer one first, at index 2, though it was created second.
    const UUID older = *session.saveCategory(std::nullopt, "work", "folder", "blue");
    nextMillisecond();
    const UUID newer = *session.saveCategory(std::nullopt, "Work", "folder", "blue");
    EXPECT_EQ(names(session.categories()), (std::vector<QString>{"alpha", "Beta", "Work", "work", "Zeta"}));
    EXPECT_EQ(session.categories()[2].id, newer);
    EXPECT_EQ(session.categories()[3].id, older);
}

TEST(SessionCategories, SavingWithoutAnIdCreatesACategoryAndAsksForASync) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    std::optional<UUID> id = session.saveCategory(std::nullopt, "Finance", "creditCard", "green");
    ASSERT_TRUE(id);
    EXPECT_EQ(session.categories(), (std::vector<CategoryInfo>{{*id, "Finance", "creditCard", "green"}}));
    EXPECT_TRUE(session.items().empty());
    // One save gives exactly one sync request, in the recording synchroniser's words.
    EXPECT_EQ(rig.sync().calls, std::vector<std::string>{"request category saved 2"});
    const ItemOverview record = rig.stored(*id);
    EXPECT_EQ(record.type, ItemType::category);
    EXPECT_EQ(record.title, "Finance");
    // The look lives in the details, not in the overview.
    EXPECT_EQ(rig.session().store()->details(*id).fields, (ItemFields{{"icon", "creditCard"}, {"color", "green"}}));
}

TEST(SessionCategories, AnUnlistedIdIsCreatedUnderExactlyThatId) {
    UnlockedRig rig;
    const UUID chosen = UUID::random();
    // An id the session does not list yet is not an error: the category is created under exactly
    // that id.
    EXPECT_EQ(rig.session().saveCategory(chosen, "Travel", "globe", "teal"), chosen);
    EXPECT_EQ(rig.session().categories().at(0).id, chosen);
}

TEST(SessionCategories, ChangingACategoryKeepsItsCreationAndReplacesItsLook) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    const UUID id = *session.saveCategory(std::nullopt, "Home", "home", "blue");
    const ItemOverview before = rig.stored(id);
    nextMillisecond();
    EXPECT_EQ(session.saveCategory(id, "House", "key", "red"), id);
    const ItemOverview after = rig.stored(id);
    // The pause before the save lets the store's clock move, so updatedAt can be strictly later
    // while createdAt stays the same.
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_GT(after.updatedAt, before.updatedAt);
    EXPECT_EQ(session.categories(), (std::vector<CategoryInfo>{{id, "House", "key", "red"}}));
    EXPECT_EQ(session.store()->details(id).fields, (ItemFields{{"icon", "key"}, {"color", "red"}}));
}

TEST(SessionCategories, SavingFailsQuietlyWithoutAVaultAndWithItsTextWhenLocked) {
    SessionRig empty;
    empty.start();
    // With no vault there is nothing to report, so the answer is nullopt and no error text is set.
    EXPECT_EQ(empty.session().saveCategory(std::nullopt, "X", "folder", "blue"), std::nullopt);
    EXPECT_FALSE(empty.session().lastError());

    UnlockedRig rig;
    rig.session().lock();
    // Clears the calls made by the unlock and the lock, so only a call from the failing save could
    // show.
    rig.sync().calls.clear();
    EXPECT_EQ(rig.session().saveCategory(std::nullopt, "X", "folder", "blue"), std::nullopt);
    EXPECT_EQ(rig.session().lastError(), "The vault is locked.");
    EXPECT_TRUE(rig.sync().calls.empty()) << "no sync after a failure";
}

TEST(SessionCategories, AnItemWhoseCategoryIsGoneHasNone) {
    UnlockedRig rig;
    // The random category id was never created, so after the reload the item's category resolves
    // to nothing.
    rig.saveMember("orphan", UUID::random());
    rig.session().reload();
    ASSERT_EQ(rig.session().items().size(), 1u);
    EXPECT_EQ(rig.session().category(rig.session().items()[0]), std::nullopt);
}

TEST(SessionCategories, DeletingACategoryFreesItsItemsAndForgetsItInTheSelection) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    const UUID doomed = *session.saveCategory(std::nullopt, "Old", "archive", "grey");
    const UUID kept = *session.saveCategory(std::nullopt, "Kept", "folder", "blue");
    std::vector<UUID> members;
    for (const char* title : {"one", "two", "three"}) members.push_back(rig.saveMember(title, doomed));
    const UUID other = rig.saveMember("other", kept);
    // Give "one" a history, which must survive the move out of the category.
    ItemOverview one = rig.stored(members[0]);
    // Saving "one" again with a new password gives it a history entry. The reload then lets the
    // session see every member.
    session.store()->save(one, test::loginDetails("pw-one-rotated"));
    session.reload();
    const ItemDetails oneDetails = session.store()->details(members[0]);
    ASSERT_EQ(oneDetails.history.size(), 1u);
    std::map<UUID, Timestamp> updatedBefore;
    for (const UUID& id : members) updatedBefore[id] = rig.stored(id).updatedAt;
    // Both categories are excluded, so the test can check that the delete drops only the doomed
    // one from the selection.
    rig.sync().currentSelection.excludedCategories = {doomed, kept};
    rig.sync().calls.clear();
    nextMillisecond();

    session.deleteCategory(doomed);
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(session.categories(), (std::vector<CategoryInfo>{{kept, "Kept", "folder", "blue"}}));
    for (const UUID& id : members) {
        const ItemOverview item = rig.stored(id);
        EXPECT_EQ(item.categoryID, std::nullopt);
        // Each member is saved again with a later updatedAt, while its fields and history stay as
        // they were.
        EXPECT_GT(item.updatedAt, updatedBefore[id]);
    }
    EXPECT_EQ(session.store()->details(members[0]), oneDetails) << "fields and history unchanged";
    EXPECT_EQ(rig.stored(other).categoryID, kept);
    EXPECT_EQ(rig.sync().currentSelection.excludedCategories, std::set<UUID>{kept});
    // The selection change is reported before the sync request.
    EXPECT_EQ(rig.sync().calls, (std::vector<std::string>{"selection", "request category deleted 2"}));
}

// Creating, changing and deleting a category change the lists in place: an item file gone behind the session's
// back (a full read would list it as unreadable) shows nothing was read again, and the members come out of the
// deleted category with the lists, the index and the versions as a read would leave them.
TEST(SessionCategories, ChangesToACategoryChangeTheListsWithoutReadingTheVaultAgain) {
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    const ItemOverview unrelated = test::loginOverview("Forum");
    ASSERT_TRUE(test::saved(session, unrelated, test::loginDetails("pw")));
    // Removes the item's file while the session still lists it. A full read would now count it as
    // unreadable, so corruptIDs staying empty shows that no full read happened.
    std::filesystem::remove(session.store()->itemsURL() / (unrelated.id().uuidString() + ".vitem"));
    int reloads = 0;
    QObject::connect(&session, &VaultSession::reloaded, [&] { ++reloads; });

    const std::optional<UUID> work = session.saveCategory(std::nullopt, "Work", "briefcase", "orange");
    ASSERT_TRUE(work);
    ItemOverview member = test::loginOverview("Mail");
    member.categoryID = work;
    ASSERT_TRUE(test::saved(session, member, test::loginDetails("pw")));
    ASSERT_TRUE(session.saveCategory(work, "Office", "briefcase", "green"));
    EXPECT_EQ(session.categories(), (std::vector<CategoryInfo>{{*work, "Office", "briefcase", "green"}}));

    session.deleteCategory(*work);
    EXPECT_TRUE(session.categories().empty());
    ASSERT_EQ(session.items().size(), 2u);
    EXPECT_EQ(session.items().front().title, "Mail");
    EXPECT_FALSE(session.items().front().categoryID);
    EXPECT_EQ(session.store()->details(member.id()).fields.at("password"), "pw");
    EXPECT_TRUE(session.corruptIDs().empty());
    EXPECT_EQ(session.index().query("mail", std::nullopt, 10).size(), 1u);
    // The reloaded signal still fires once for each of the four changes made through the session,
    // even though none of them reads the vault.
    EXPECT_EQ(reloads, 4);
    EXPECT_FALSE(session.lastError());

    // Nothing is read again after a sync either: the versions were noted with each write.
    std::optional<std::exception_ptr> answer;
    // reloadChanges answers through the callback after the background work runs. A null
    // exception_ptr means it succeeded.
    session.reloadChanges([&](std::exception_ptr error) { answer = error; });
    rig.background.runAll();
    EXPECT_TRUE(answer && *answer == nullptr);
    EXPECT_TRUE(session.corruptIDs().empty());
}
