// The item sync button over a real session and sync coordinator: its look for each rule of the selection, its
// menu, a choice made there, and renderings of both forms.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHBoxLayout>

#include "AppTest.h"
#include "SessionRig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/ItemEditor/ItemSyncButton.h"

namespace drovane::test {
namespace {

using Choice = SyncCoordinator::ItemSyncChoice;

// Fixture whose session over the default vault gets a real SyncCoordinator as its sync; `sync`
// points at that coordinator, which the session owns.
class ItemSyncButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.makeVault(rig.defaultVault());
        rig.start([this](VaultSession::Services& services) {
            services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
                auto coordinator = std::make_unique<SyncCoordinator>(
                    session, SyncCoordinator::Services{
                                 .scheduler = rig.time, .executor = rig.background, .settings = rig.settings});
                // The raw pointer is taken before the unique_ptr is handed to the session, which
                // owns the coordinator from then on.
                sync = coordinator.get();
                return coordinator;
            };
        });
        rig.unlock();
    }

    // A login named "Bank" in `category`, or uncategorised when it is nullopt; each call gets a
    // fresh random id, so a choice set for one case never carries into another.
    ItemOverview item(std::optional<UUID> category) {
        return ItemOverview(UUID::random(), ItemType::login, "Bank", std::nullopt, {}, {}, {}, category, false, 1, 1);
    }

    SessionRig rig;
    SyncCoordinator* sync = nullptr;
};

TEST_F(ItemSyncButtonTest, LookAndMenuFollowTheSelection) {
    UUID excluded = UUID::random();
    SyncSelection selection;
    selection.excludedCategories.insert(excluded);
    selection.syncUncategorized = false;
    // One excluded category and uncategorised items left out: the cases below depend on both
    // settings.
    sync->updateSelection(selection);

    // Expected outcomes: the excluded category alone gives false, but always overrides it to true;
    // any other category gives true, but never overrides it to false; no category gives false
    // because syncUncategorized is off.
    struct Case {
        std::optional<UUID> category;
        std::optional<Choice> choice;
        bool included;
    } cases[] = {
        {excluded, std::nullopt, false},        {excluded, Choice::always, true}, {UUID::random(), std::nullopt, true},
        {std::nullopt, std::nullopt, false},  // uncategorised items follow syncUncategorized
        {UUID::random(), Choice::never, false},
    };
    for (const auto& c : cases) {
        ItemOverview overview = item(c.category);
        // The choice is stored before the buttons are built, so each button reads it when it is
        // constructed.
        if (c.choice) sync->setChoice(*c.choice, overview.id());
        // Both forms of the button are checked; the accessible name is asserted only for the
        // labelled one.
        for (bool labels : {true, false}) {
            ItemSyncButton button(*sync, overview, labels);
            EXPECT_EQ(button.included(), c.included);
            EXPECT_EQ(button.button()->toolTip(),
                      c.included ? "This item goes to your other computers with each sync. Click to change."
                                 : "This item stays on this computer and never goes to your other computers. Click "
                                   "to change.");
            if (labels) {
                EXPECT_EQ(button.button()->accessibleName(), c.included ? "Sync allowed" : "Local only");
            }
            auto items = button.menuItems();
            ASSERT_EQ(items.size(), 3u);
            // With no stored choice, followCategory is the entry that should be checked; exactly
            // one of the three entries is checked, in the order of allItemSyncChoices.
            const Choice current = c.choice.value_or(Choice::followCategory);
            for (size_t index = 0; index < 3; ++index)
                EXPECT_EQ(items[index].checked, SyncCoordinator::allItemSyncChoices[index] == current);
        }
    }
}

TEST_F(ItemSyncButtonTest, AChoiceFromTheMenuIsStoredAndShownAtOnce) {
    UUID excluded = UUID::random();
    SyncSelection selection;
    selection.excludedCategories.insert(excluded);
    sync->updateSelection(selection);
    ItemOverview overview = item(excluded);
    ItemSyncButton button(*sync, overview, true);
    EXPECT_EQ(button.labelText(), "Local only");

    // The override is stored as true, and the button's name and checked entry change without the
    // button being rebuilt.
    button.menuItems()[1].action();  // "Allow sync"
    EXPECT_EQ(sync->selection().itemOverrides.at(overview.id()), true);
    EXPECT_EQ(button.button()->accessibleName(), "Sync allowed");
    EXPECT_TRUE(button.menuItems()[1].checked);

    // Once the override is gone, the item follows its excluded category again, so it reads "Local
    // only".
    button.menuItems()[0].action();  // "Follow the category" removes the override
    EXPECT_FALSE(sync->selection().itemOverrides.contains(overview.id()));
    EXPECT_EQ(button.button()->accessibleName(), "Local only");
    EXPECT_EQ(button.menuItems()[2].title, "Keep on this computer");
}

TEST_F(ItemSyncButtonTest, Renderings) {
    ItemOverview overview = item(std::nullopt);
    renderBothAppearances(
        "item-sync-button",
        [&] {
            // The row owns both buttons through its layout; renderBothAppearances is given the
            // row.
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->addWidget(new ItemSyncButton(*sync, overview, true));
            layout->addWidget(new ItemSyncButton(*sync, overview, false));
            return row;
        },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(content);
        });
}

}  // namespace
}  // namespace drovane::test
