// The Sync card's colour, value, caption, footer and notice for each state of the synchroniser.

#include <gtest/gtest.h>

#include "Main/SyncCardTexts.h"
#include "Sync/UnappliedItemsText.h"

namespace drovane {
namespace {

using Status = SyncCoordinator::Status;
using Tone = SyncCardTexts::Tone;

// Marks the timestamp it is given, so the test can see which time reached the caption: 100 becomes
// "relative 100".
QString relative(Timestamp at) { return QStringLiteral("relative %1").arg(at); }

TEST(SyncCardTexts, EveryStatus) {
    // The card names the folder by its last path component only, "team.vault".
    const RemoteConfig folder = RemoteConfig::folder("/srv/share/team.vault");
    const SyncReport noConflicts{.pulled = 3, .pushed = 1};
    // A nonzero conflicts count adds "merged 2" to the footer. Fields left out of the braces keep
    // their defaults.
    const SyncReport conflicts{.pulled = 0, .pushed = 12, .conflicts = 2};
    struct Case {
        const char* name;
        Status status;
        std::optional<Timestamp> last;
        std::optional<SyncReport> report;
        RemoteConfig config;
        SyncCardTexts expected;
    } cases[] = {
        {"off",
         Status::off(),
         100,
         noConflicts,
         RemoteConfig::off(),
         {Tone::secondary, "Off", "Settings \u2192 Sync", std::nullopt}},
        {"ready, never synced",
         Status::idle(),
         std::nullopt,
         std::nullopt,
         folder,
         {Tone::active, "Ready", "Folder: team.vault", "Folder: team.vault"}},
        {"synced",
         Status::idle(),
         100,
         noConflicts,
         folder,
         {Tone::active, "Synced", "relative 100", "\u2193 3   \u2191 1"}},
        {"synced earlier, no run this time",
         Status::idle(),
         100,
         std::nullopt,
         folder,
         {Tone::active, "Synced", "relative 100", "Folder: team.vault"}},
        {"syncing after an earlier sync",
         Status::syncing(),
         100,
         conflicts,
         folder,
         {Tone::active, "Syncing", "relative 100", "\u2193 0   \u2191 12   merged 2"}},
        {"syncing for the first time",
         Status::syncing(),
         std::nullopt,
         std::nullopt,
         folder,
         {Tone::active, "Syncing", "Folder: team.vault", "Folder: team.vault"}},
        {"waiting for another writer",
         Status::waiting("Another computer or program is writing to the sync folder /srv/share/team.vault; the sync "
                         "will try again."),
         100,
         noConflicts,
         folder,
         {Tone::active, "Waiting", SyncCardTexts::waitingCaption, "\u2193 3   \u2191 1"}},
        {"error",
         Status::error("The remote refused the password."),
         100,
         noConflicts,
         folder,
         {Tone::failed, "Error", "The remote refused the password.", "\u2193 3   \u2191 1", 0}},
    };
    // Fields are compared one by one, with the case name attached to each failure. The notice
    // stays empty because no older copies are passed.
    for (const auto& c : cases) {
        const SyncCardTexts texts = SyncCardTexts::make(c.status, c.last, c.report, c.config, relative);
        EXPECT_EQ(texts.tone, c.expected.tone) << c.name;
        EXPECT_EQ(texts.value, c.expected.value) << c.name;
        EXPECT_EQ(texts.caption, c.expected.caption) << c.name;
        EXPECT_EQ(texts.footer, c.expected.footer) << c.name;
        // Only the error case sets captionLines explicitly (0); the other cases expect the
        // struct's default.
        EXPECT_EQ(texts.captionLines, c.expected.captionLines) << c.name;
        EXPECT_EQ(texts.notice, std::nullopt) << c.name;
    }
}

// The older copies the last sync sent are told whole under whatever the card says of the sync, until sync is off.
TEST(SyncCardTexts, OlderCopiesSentAreToldUnderEveryStatusButOff) {
    const RemoteConfig folder = RemoteConfig::folder("/srv/share/team.vault");
    // One older copy that the sync sent.
    const std::vector<PublishedOlderCopy> sent = {{UUID::random(), "Bank", PublishedOlderCopy::Replaced::missing}};
    SyncReport report;
    report.pushed = 1;
    report.publishedOlder = sent;
    // Every status except off.
    for (const Status& status : {Status::idle(), Status::syncing(), Status::waiting("held"), Status::error("failed")}) {
        const SyncCardTexts texts = SyncCardTexts::make(status, 100, report, folder, relative, sent);
        // The notice is exactly the shared text that describePublishedOlder gives for the sent
        // copies.
        EXPECT_EQ(texts.notice, describePublishedOlder(sent)) << int(status.kind);
        SyncCardTexts without = texts;
        without.notice.reset();
        // With the notice cleared, the texts must equal those made without the sent list, so the
        // sent list changes only the notice.
        EXPECT_EQ(without, SyncCardTexts::make(status, 100, report, folder, relative)) << "the rest is as without";
    }
    // With sync off there is no notice, even when copies were sent.
    EXPECT_EQ(SyncCardTexts::make(Status::off(), 100, std::nullopt, folder, relative, sent).notice, std::nullopt);
}

}  // namespace
}  // namespace drovane
