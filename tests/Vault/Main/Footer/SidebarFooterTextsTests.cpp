// The sidebar footer's texts and dot as tables over every sync status and update state.

#include <gtest/gtest.h>

#include "Main/SidebarFooterTexts.h"

namespace drovane {
namespace {

using namespace SidebarFooterTexts;
using Status = SyncCoordinator::Status;

// A fixed phrase keeps the expected texts independent of the clock; the timestamp is ignored.
QString fiveMinutesAgo(Timestamp) { return QStringLiteral("5 minutes ago"); }

// Serves both as the waiting status's message and as its expected hint, showing that the hint
// passes the message through unchanged.
const QString folderWait = QStringLiteral(
    "Another computer or program is writing to the sync folder /mnt/share/Vault; the sync will try again.");

// Touch ID shows only in the off text, and off ignores a past sync time. Off, idle and syncing
// hints are the workspace name, a colon and the text. Waiting and error hints are the status
// message alone, so an error with no message has an empty hint.
TEST(SidebarFooterTexts, SyncTextDotAndHintFollowTheStatus) {
    const struct {
        const char* what;
        Status status;
        bool touchID;
        std::optional<Timestamp> lastSyncAt;
        QString text;
        SyncDot dot;
        QString help;
    } cases[] = {
        {"off", Status::off(), false, std::nullopt, "No sync", SyncDot::fadedGray, "Personal: No sync"},
        {"off, synced before", Status::off(), false, 1000, "No sync", SyncDot::fadedGray, "Personal: No sync"},
        {"off with Touch ID", Status::off(), true, std::nullopt, "Touch ID on \u00B7 no sync", SyncDot::fadedGray,
         "Personal: Touch ID on \u00B7 no sync"},
        {"idle, never synced", Status::idle(), false, std::nullopt, "Sync ready", SyncDot::green,
         "Personal: Sync ready"},
        {"idle, synced", Status::idle(), true, 1000, "Synced 5 minutes ago", SyncDot::green,
         "Personal: Synced 5 minutes ago"},
        {"syncing", Status::syncing(), true, 1000, "Syncing\u2026", SyncDot::blue, "Personal: Syncing\u2026"},
        {"waiting for another writer", Status::waiting(folderWait), false, 1000, "Sync waiting", SyncDot::blue,
         folderWait},
        {"error", Status::error("The server refused the credentials."), false, 1000, "Sync error", SyncDot::red,
         "The server refused the credentials."},
        {"error without a message", Status::error({}), true, std::nullopt, "Sync error", SyncDot::red, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // syncHelp receives the text just computed, so the prefixed cases reuse it.
        const QString text = syncText(c.status, c.touchID, c.lastSyncAt, fiveMinutesAgo);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(syncDot(c.status), c.dot);
        EXPECT_EQ(syncHelp(c.status, QStringLiteral("Personal"), text), c.help);
    }
}

// The phrase is asked for only when idle with a last sync time. Syncing with a timestamp does not
// call it, so the list holds one value: the fractional timestamp passed unchanged.
TEST(SidebarFooterTexts, RelativeTimeIsAskedForTheLastSyncOnly) {
    std::vector<Timestamp> asked;
    const RelativePhrase relative = [&](Timestamp at) {
        asked.push_back(at);
        return QStringLiteral("yesterday");
    };
    EXPECT_EQ(syncText(Status::idle(), false, 1234.5, relative), "Synced yesterday");
    EXPECT_EQ(syncText(Status::syncing(), false, 99, relative), "Syncing\u2026");
    EXPECT_EQ(asked, std::vector<Timestamp>{1234.5});
}

// The key matters only for idle and installing: Up to date with it, Off without. The offer states
// show the version whatever the download progress or file path, and a failure prefixes its message
// with Failed.
TEST(SidebarFooterTexts, UpdateTextFollowsTheState) {
    UpdateOffer offer;
    // Dereferenced at once, so the test assumes this version string parses.
    offer.version = *AppVersion::parse("2.10.3");
    const struct {
        const char* what;
        UpdateState state;
        QString withKey;
        QString withoutKey;
    } cases[] = {
        {"available", UpdateState::available(offer), "2.10.3 available", "2.10.3 available"},
        {"downloading", UpdateState::downloading(offer, 0.42), "2.10.3 available", "2.10.3 available"},
        {"ready", UpdateState::ready(offer, "/cache/Drovane-2.10.3.tar.xz"), "2.10.3 available", "2.10.3 available"},
        {"failed", UpdateState::failed("The download was cut off."), "Failed: The download was cut off.",
         "Failed: The download was cut off."},
        {"checking", UpdateState::checking(), "Checking\u2026", "Checking\u2026"},
        {"idle", UpdateState::idle(), "Up to date", "Off"},
        {"installing", UpdateState::installing(), "Up to date", "Off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updateText(c.state, true), c.withKey);
        EXPECT_EQ(updateText(c.state, false), c.withoutKey);
    }
}

}  // namespace
}  // namespace drovane
