// The sidebar footer's model over a real session, sync coordinator and update manager: its texts follow what they
// publish, the card's snapshot, and each card action reaching its owner.

#include <gtest/gtest.h>

#include "FooterRig.h"

namespace drovane::test {
namespace {

using Action = MainMenu::Action;
using SyncDot = SidebarFooterTexts::SyncDot;

// The plain rig starts with no sync configured and an update manager that says Off. Configuring
// sync and locking the session must each emit changed at least once; only a positive count is
// required, not an exact one.
TEST(SidebarFooterModel, TextsFollowThePublishedSyncState) {
    FooterRig footer;
    SidebarFooterModel model(footer.services());
    int changes = 0;
    QObject::connect(&model, &SidebarFooterModel::changed, [&] { ++changes; });

    EXPECT_EQ(model.syncText(), "No sync");
    EXPECT_EQ(model.syncDot(), SyncDot::fadedGray);
    EXPECT_EQ(model.syncHelp(), "Personal: No sync");
    EXPECT_EQ(model.updateText(), "Off");

    footer.configureSync();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(model.syncText(), "Sync ready");
    EXPECT_EQ(model.syncDot(), SyncDot::green);
    EXPECT_EQ(model.syncHelp(), "Personal: Sync ready");

    // Reset so that only the changes caused by locking are counted.
    changes = 0;
    footer.rig.session().lock();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(model.syncText(), "No sync");
}

TEST(SidebarFooterModel, CardContentIsTheStateOfTheMomentItOpens) {
    // With this string the idle update text reads Up to date instead of the Off the plain rig
    // gives, matching what updateText returns for an idle state with a key.
    FooterRig footer("c2lnbmluZyBrZXkgb2YgdGhpcyBidWlsZCAzMiBieXQ=");
    SidebarFooterModel model(footer.services());

    // The content is kept as a value, so it can be compared later against what the model holds
    // after the sync has changed.
    const MainMenu::Content withoutSync = model.cardContent();
    EXPECT_EQ(withoutSync, (MainMenu::Content{.workspaceName = "Personal",
                                              .statusText = "No sync",
                                              .shortcutLabel = "Ctrl+Alt+Space",
                                              .updateText = "Up to date",
                                              .syncAvailable = false,
                                              .syncing = false}));
    const MainMenu::Row syncNow = MainMenu::rowGroups(withoutSync)[0][0];
    EXPECT_FALSE(syncNow.enabled);
    EXPECT_EQ(syncNow.trailing, QString("Off"));

    footer.configureSync();
    // The label is changed after the first snapshot, so the next snapshot showing it proves that
    // cardContent reads the label each time it is called.
    footer.hotKeyLabel = "Ctrl+Shift+Space";
    model.perform(Action::syncNow);
    const MainMenu::Content during = model.cardContent();
    EXPECT_TRUE(during.syncAvailable);
    EXPECT_TRUE(during.syncing);
    EXPECT_EQ(during.statusText, "Syncing\u2026");
    EXPECT_EQ(during.shortcutLabel, "Ctrl+Shift+Space");

    // The sync ends: a card opened now shows it, the earlier snapshot stays as it was.
    for (int round = 0; round < 5 && model.cardContent().syncing; ++round) {
        // Runs the queued background work, then the timers now due. The five-round cap bounds the
        // loop, so a sync that never ends fails the expectation below instead of hanging.
        footer.rig.background.runAll();
        footer.rig.time.runDue();
    }
    EXPECT_FALSE(model.cardContent().syncing);
    // The snapshot taken during the sync is a copy; the model moving on leaves it unchanged.
    EXPECT_TRUE(during.syncing);
}

// The stored tab starts as security, so the Workspaces case shows the action replacing it with
// vault. Each command records the tab in force when openSettings arrives.
TEST(SidebarFooterModel, SettingsActionsOpenTheWindowOnTheirPage) {
    const struct {
        Action action;
        std::string tab;
    } cases[] = {{Action::workspaces, "vault"}, {Action::settings, "security"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.action));
        FooterRig footer;
        footer.rig.settings.setSettingsTab("security");
        SidebarFooterModel model(footer.services());
        model.perform(c.action);
        // The tab is written before the window is asked for, so it opens (or switches) on that page.
        EXPECT_EQ(footer.commands, (std::vector<FooterRig::Command>{{AppMenu::Action::openSettings, c.tab}}));
    }
}

// Each command carries the tab stored at that moment, here general, since neither Quick Access nor
// Quit writes one.
TEST(SidebarFooterModel, OtherActionsReachTheirOwners) {
    FooterRig footer;
    SidebarFooterModel model(footer.services());

    model.perform(Action::quickAccess);
    model.perform(Action::quit);
    EXPECT_EQ(footer.commands, (std::vector<FooterRig::Command>{{AppMenu::Action::toggleQuickAccess, "general"},
                                                                {AppMenu::Action::quit, "general"}}));

    // Without an update key, the action leaves a message on the update manager instead of starting
    // a check.
    model.perform(Action::checkForUpdates);
    EXPECT_EQ(footer.updates->message(), QString("Updates are not set up in this build."));

    // Lock reaches the session directly and records no command.
    model.perform(Action::lock);
    EXPECT_EQ(footer.rig.session().state(), VaultSession::State::locked);
}

}  // namespace
}  // namespace drovane::test
