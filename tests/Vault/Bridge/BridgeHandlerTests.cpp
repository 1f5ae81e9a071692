// The bridge's request handler over a real session: who may ask, which requests exist, what each error code answers,
// the status reply's summary, and the requests that manage the program ("unlock", "lock", "open").

#include <gtest/gtest.h>

#include <fstream>

#include "AppIdentity.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeHandlerRig.h"
#include "Session/VaultSession.h"
#include "Session/WorkspaceStore.h"

namespace drovane::test {
namespace {

using JSON = nlohmann::json;
// A day in seconds, for item ages counted back from the rig's clock.
constexpr Timestamp day = 86'400;

std::string text(const UUID& id) { return id.uuidString(); }

TEST(BridgeHandler, RefusesStrangersAndUnknownTypes) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const std::string chromium = BrowserIntegration::chromiumOrigin();
    struct Case {
        const char* name;
        JSON origin;
        const char* type;
        const char* error;  // none: served
    };
    // Served cases expect a status reply, refused ones a reply of exactly id, ok false and error.
    // The origin must match whole (the Chromium origin without its final slash is refused), types
    // match case-sensitively, and a null origin reaches the handler as none.
    const Case cases[] = {
        {"no origin", nullptr, "status", "origin_not_allowed"},
        {"another extension", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/", "match", "origin_not_allowed"},
        {"our origin without its slash", chromium.substr(0, chromium.size() - 1), "status", "origin_not_allowed"},
        {"a stranger asking to lock", "moz-extension://someone-else", "lock", "origin_not_allowed"},
        {"a stranger asking to unlock", "chrome-extension://x/", "unlock", "origin_not_allowed"},
        {"our Chromium extension", chromium, "status", nullptr},
        {"our Firefox add-on", std::string(AppIdentity::firefoxExtensionID), "hello", nullptr},
        {"a type in another case", chromium, "Status", "unknown_type"},
        {"an empty type", chromium, "", "unknown_type"},
        {"a type of no one's", chromium, "delete", "unknown_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JSON reply = rig.askJSON({{"id", 7}, {"type", c.type}, {"origin", c.origin}});
        if (c.error) {
            EXPECT_EQ(reply, JSON({{"id", 7}, {"ok", false}, {"error", c.error}}));
        } else {
            EXPECT_EQ(reply["ok"], true);
            EXPECT_EQ(reply["locked"], false);
        }
    }
    EXPECT_EQ(rig.session().state(), VaultSession::State::unlocked) << "a stranger's lock did nothing";
}

TEST(BridgeHandler, ItemRequestsAnswerTheStatusWhileTheVaultIsNotOpen) {
    for (const bool hasVault : {true, false}) {
        SCOPED_TRACE(hasVault ? "locked" : "no vault");
        BridgeHandlerRig rig;
        hasVault ? rig.openLocked() : rig.openWithoutVault();
        const std::string id = text(UUID::random());
        // Every item request, and lock, gets the status reply while no vault is open; a match
        // without a URL getting it too shows the state is checked before the request's fields.
        const JSON requests[] = {
            {{"type", "match"}, {"url", "https://example.com/"}},
            {{"type", "match"}},  // not even "bad_url"
            {{"type", "fill"}, {"url", "https://example.com/"}, {"itemID", id}},
            {{"type", "save"}, {"url", "https://example.com/"}, {"password", "pw"}},
            {{"type", "search"}, {"query", "mail"}},
            {{"type", "copy"}, {"itemID", id}, {"field", "username"}},
            {{"type", "code"}, {"itemID", id}},
            {{"type", "lock"}},
        };
        for (JSON request : requests) {
            SCOPED_TRACE(request.dump());
            request["id"] = 3;
            const JSON reply = rig.askJSON(request);
            EXPECT_EQ(reply["ok"], true);
            EXPECT_EQ(reply["locked"], true);
            EXPECT_EQ(reply["version"], "1");
            // No item data or counts come out, neither in the reply nor in its info, and sync
            // reports off.
            for (const char* absent : {"items", "credential", "code", "remaining", "error", "password"})
                EXPECT_FALSE(reply.contains(absent)) << absent;
            for (const char* absent : {"items", "rotate", "rotateTitles", "localOnly"})
                EXPECT_FALSE(reply["info"].contains(absent)) << absent;
            EXPECT_EQ(reply["info"]["sync"], JSON({{"state", "off"}}));
        }
        // None of these requests shows a window or writes the clipboard.
        EXPECT_EQ(rig.mainWindowShown, 0);
        EXPECT_TRUE(rig.fakeClipboard.text.isEmpty());
    }
}

TEST(BridgeHandler, StatusCountsStaleItemsOldestFirst) {
    BridgeHandlerRig rig;
    const UUID bare = UUID::random();
    WorkspaceStore::save(rig.settings,
                         {Workspace{bare, "Bare", rig.defaultVault().string(), std::nullopt, std::nullopt}}, bare);
    rig.openUnlocked();
    const Timestamp now = rig.clock;
    rig.addLogin("today", "https://a.example/", "pw", now);
    rig.addLogin("181 days", "https://a.example/", "pw", now - 181 * day);
    rig.addLogin("200 days", "https://a.example/", "pw", now - 200 * day);
    // Ages against the 180-day cutoff: 181, 185, 190 and 200 days are stale and exactly 180 is
    // not, so rotate is 4 of the 6 items.
    rig.addLogin("exactly at the cutoff", "https://a.example/", "pw", now - 180 * day);
    rig.addLogin("185 days", "https://a.example/", "pw", now - 185 * day);
    rig.addLogin("190 days", "https://a.example/", "pw", now - 190 * day);

    const JSON info = rig.askJSON({{"id", 1}, {"type", "status"}})["info"];
    EXPECT_EQ(info["items"], 6);
    EXPECT_EQ(info["rotate"], 4);
    // Oldest first; the four stale items give three titles here, so the 181-day one is counted but
    // not listed.
    EXPECT_EQ(info["rotateTitles"], JSON({"200 days", "190 days", "185 days"}));
    EXPECT_EQ(info["workspace"], "Bare");
    // The workspace was saved with no icon or color, so these are the values the status falls back
    // to.
    EXPECT_EQ(info["workspaceIcon"], "layers") << "a workspace without a look";
    EXPECT_EQ(info["workspaceColor"], "blue");
    EXPECT_EQ(info["sync"], JSON({{"state", "off"}}));
    EXPECT_FALSE(info.contains("localOnly")) << "no sync method";

    // With the clock 300 days back every item is newer than it: nothing is stale, and the titles
    // are an empty array rather than absent.
    rig.clock = now - 300 * day;
    const JSON fresh = rig.askJSON({{"id", 2}, {"type", "hello"}})["info"];
    EXPECT_EQ(fresh["rotate"], 0);
    EXPECT_EQ(fresh["rotateTitles"], JSON::array());
}

TEST(BridgeHandler, StatusReportsTheSyncMethodAndWhatStaysHere) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview kept = rig.addLogin("Kept here", "https://a.example/");
    rig.addLogin("Synced", "https://b.example/");
    SyncCoordinator& sync = rig.coordinator();
    // A folder remote turns sync on; the never choice keeps kept on this machine, which localOnly
    // counts as 1.
    sync.apply(rig.folderRemote(), std::nullopt, true);
    sync.setChoice(SyncCoordinator::ItemSyncChoice::never, kept.id());

    JSON info = rig.askJSON({{"id", 1}, {"type", "status"}})["info"];
    EXPECT_EQ(info["localOnly"], 1);
    EXPECT_EQ(info["sync"]["state"], "idle");
    EXPECT_EQ(info["sync"]["backend"], "Folder: vault");
    EXPECT_FALSE(info["sync"].contains("last")) << "never synced yet";

    // Afterwards last reports the rig's wall clock, the time of that run.
    rig.time.advance(SyncCoordinator::selectionChangeDelay);  // the run the changed selection asked for
    rig.background.runAll();
    info = rig.askJSON({{"id", 2}, {"type", "status"}})["info"];
    EXPECT_EQ(info["sync"], JSON({{"state", "idle"}, {"backend", "Folder: vault"}, {"last", rig.wallClock}}));

    // A plain file where the remote folder should be makes the next sync fail, so state turns to
    // error and carries the coordinator's own status text.
    std::filesystem::remove_all(rig.remoteFolder().parent_path());
    std::filesystem::create_directories(rig.remoteFolder().parent_path());
    std::ofstream(rig.remoteFolder()) << "not a folder";
    sync.syncNow(false);
    rig.settle();
    info = rig.askJSON({{"id", 3}, {"type", "status"}})["info"];
    EXPECT_EQ(info["sync"]["state"], "error");
    EXPECT_EQ(info["sync"]["error"], sync.status().text.toStdString());
    EXPECT_EQ(info["sync"]["backend"], "Folder: vault");
}

TEST(BridgeHandler, UnlockShowsTheMainWindowWhenTouchIDCannotOpenTheVault) {
    struct Case {
        const char* name;
        void (BridgeHandlerRig::*open)();
        bool lockedAfter;
        int windowsShown;
    };
    // While the vault stays closed the reply says locked and the main window is shown once; an
    // open vault is left as it is with no window.
    const Case cases[] = {
        {"locked, no Touch ID slot", &BridgeHandlerRig::openLocked, true, 1},
        {"no vault", &BridgeHandlerRig::openWithoutVault, true, 1},
        {"already open", &BridgeHandlerRig::openUnlocked, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeHandlerRig rig;
        (rig.*c.open)();
        const JSON reply = rig.askJSON({{"id", 5}, {"type", "unlock"}});
        EXPECT_EQ(reply["id"], 5);
        EXPECT_EQ(reply["locked"], c.lockedAfter);
        EXPECT_EQ(rig.mainWindowShown, c.windowsShown);
    }
}

TEST(BridgeHandler, UnlockWithTouchIDAnswersOnceThePromptHasEnded) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    // Touch ID is enabled while unlocked and its background work run, then the vault is locked, so
    // unlock takes the Touch ID path.
    rig.session().enableTouchID(QString::fromStdString(SessionRig::masterPassword));
    rig.background.runAll();
    ASSERT_TRUE(rig.session().touchIDEnabled());
    rig.session().lock();

    std::optional<BridgeResponse> reply;
    BridgeRequest request = *BridgeRequest::decode(
        asBytes(JSON({{"id", 9}, {"type", "unlock"}, {"origin", BrowserIntegration::chromiumOrigin()}}).dump()));
    // handle is called directly, not through ask, since ask runs the background work before it
    // looks for a reply.
    rig.handler->handle(request, [&](BridgeResponse response) { reply = std::move(response); });
    EXPECT_FALSE(reply) << "answered before the prompt ended";
    // Running the queued work ends the prompt and sends the reply: unlocked, with no main window
    // shown.
    rig.background.runAll();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->locked, false);
    EXPECT_EQ(rig.mainWindowShown, 0);
}

TEST(BridgeHandler, LockAnswersWithTheVaultClosed) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    rig.addLogin("Mail", "https://mail.example/");
    const JSON reply = rig.askJSON({{"id", 4}, {"type", "lock"}});
    EXPECT_EQ(rig.session().state(), VaultSession::State::locked);
    EXPECT_EQ(reply["locked"], true);
    // Once locked, the info holds no item counts or titles.
    EXPECT_FALSE(reply["info"].contains("items"));
    EXPECT_FALSE(reply["info"].contains("rotateTitles"));
}

TEST(BridgeHandler, OpenShowsTheSyncSettingsOrTheMainWindow) {
    BridgeHandlerRig rig;
    rig.openLocked();
    EXPECT_EQ(rig.askJSON({{"id", 1}, {"type", "open"}, {"target", "settings:sync"}})["ok"], true);
    // settings:sync selects the sync tab and shows the settings, not the main window.
    EXPECT_EQ(rig.settings.settingsTab(), "sync");
    EXPECT_EQ(rig.settingsShown, 1);
    EXPECT_EQ(rig.mainWindowShown, 0);

    // Targets match case-sensitively: settings:Sync, like no target at all, shows the main window
    // instead.
    rig.askJSON({{"id", 2}, {"type", "open"}, {"target", "settings:Sync"}});
    rig.askJSON({{"id", 3}, {"type", "open"}});
    EXPECT_EQ(rig.mainWindowShown, 2);
    EXPECT_EQ(rig.settingsShown, 1);
}

}  // namespace
}  // namespace drovane::test
