/*
 * Tests VaultSession's item actions: saving and deleting, copying a field to the clipboard,
 * one-time codes, and typing a field into another running application. Each test builds its own
 * ItemRig, which starts unlocked with auto-type on. The rig's clock, clipboard, typer, background
 * queue and sync recorder are all driven and read by the test. Items are often written straight
 * into the store, so the session lists them only after reload(). Typing runs on the background
 * queue and answers through a callback only when the queue is drained. Errors from copying show in
 * lastError(), while typing failures come back as the callback's text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "Crypto/TOTP.h"
#include "Model/Timestamp.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"
#include "Support/VaultFixtures.h"
#include "VaultError.h"

using namespace drovane;
using drovane::test::SessionRig;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A seed whose code stays the same for years: no test meets a period boundary.
const std::string steadySeed = "otpauth://totp/Example:alice?secret=JBFHX9CSUMMI2IFV&period=1000000000";

// Saves an item straight into the session's store (no reload, no sync) and returns its id.
UUID storeItem(VaultSession& session, ItemOverview overview, ItemFields fields) {
    // Going through the store skips the session's save, so items() is unchanged and the sync
    // recorder sees nothing. The details carry the given fields and an empty history.
    return session.store()->save(std::move(overview), ItemDetails(std::move(fields), {})).id();
}

// The user name defaults to "alice"; passing std::nullopt stores a login with no user name at all.
UUID storeLogin(VaultSession& session, ItemFields fields, std::optional<std::string> username = "alice") {
    ItemOverview overview = test::loginOverview("Example");
    overview.username = std::move(username);
    return storeItem(session, std::move(overview), std::move(fields));
}

// The desktop id is derived from the name, so "Editor" gives "Editor.desktop".
RunningApplication application(int64_t processID, std::string name) {
    RunningApplication app;
    app.processID = processID;
    app.name = std::move(name);
    app.desktopID = app.name + ".desktop";
    return app;
}

// The text expected when a failing item is not in the session's list: it names the item by its
// uuidString(), since there is no listed title to use.
std::string unreadableText(const UUID& id) { return "Item " + id.uuidString() + " is unreadable."; }
// The same for an item the session lists, by its title.
const std::string listedUnreadableText = "Item \u201cExample\u201d is unreadable.";

// Auto-type is switched on here so that each typing case fails only for the reason it arranges
// itself.
struct ItemRig : SessionRig {
    ItemRig() {
        startUnlocked();
        settings.setAutoTypeEnabled(true);
    }
    // typeField's answer, once the typing (if any) ran.
    std::optional<QString> typed(const std::string& field, const UUID& id,
                                 std::optional<RunningApplication> target = application(42, "Editor")) {
        // The outer optional records whether the callback ran at all; the inner one is the
        // callback's value, where std::nullopt means the field was typed.
        std::optional<std::optional<QString>> answer;
        session().typeField(field, id, target, [&](std::optional<QString> text) { answer = std::move(text); });
        // typeField queues its work, so the callback can only fire once the background queue is
        // drained.
        background.runAll();
        EXPECT_TRUE(answer) << "typeField never answered";
        // A missing answer becomes a visible text instead of std::nullopt, which would otherwise
        // read as a successful typing.
        return answer.value_or(QStringLiteral("(no answer)"));
    }
};

}  // namespace

// The second save keeps the same id with a new title, so it must replace the listed item rather
// than add one. The password it overwrote moves into the history.
TEST(SessionItemActions, ASavedItemIsListedAfterTheReloadAndASyncFollowsTwoSecondsLater) {
    ItemRig rig;
    VaultSession& session = rig.session();
    ItemOverview login = test::loginOverview("Mail");
    session.save(login, test::loginDetails("first"));
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].title, "Mail");

    login.title = "Mail (work)";
    session.save(login, test::loginDetails("second"));
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].title, "Mail (work)");
    // The session stamps the item on save, so updatedAt is never earlier than the value passed in.
    EXPECT_GE(session.items()[0].updatedAt, login.updatedAt);
    const ItemDetails stored = session.store()->details(login.id());
    EXPECT_EQ(stored.fields.at("password"), "second");
    ASSERT_EQ(stored.history.size(), 1u);
    EXPECT_EQ(stored.history[0].value, "first");
    // A query for "work" matches only the new title, which shows the search index was rebuilt
    // after the second save.
    EXPECT_EQ(session.index().query("work", std::nullopt, 10).size(), 1u);
    // One sync request is recorded per save.
    EXPECT_EQ(rig.sync().calls, (Calls{"request item saved 2", "request item saved 2"}));
    EXPECT_FALSE(session.lastError());
}

TEST(SessionItemActions, ADeletedItemLeavesTheListAndASyncFollowsTwoSecondsLater) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID kept = storeLogin(session, {{"password", "a"}});
    const UUID gone = storeLogin(session, {{"password", "b"}});
    session.reload();  // the session lists what it was not told about only once it reads the vault
    session.deleteItem(gone);
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].id(), kept);
    EXPECT_EQ(rig.sync().calls, Calls{"request item deleted 2"});
}

// Without a vault both actions are silently ignored. With a locked vault each action reports the
// lock and requests no sync.
TEST(SessionItemActions, SavingOrDeletingWithoutAVaultDoesNothingAndWhenLockedReportsWithoutASync) {
    SessionRig empty;
    empty.start();
    empty.session().save(test::loginOverview("x"), test::loginDetails("pw"));
    empty.session().deleteItem(UUID::random());
    EXPECT_FALSE(empty.session().lastError());
    EXPECT_TRUE(empty.sync().calls.empty());

    const struct {
        const char* name;
        std::function<void(VaultSession&)> act;
    } actions[] = {
        {"save", [](VaultSession& s) { s.save(test::loginOverview("x"), test::loginDetails("pw")); }},
        {"delete", [](VaultSession& s) { s.deleteItem(s.items().empty() ? UUID::random() : s.items()[0].id()); }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        ItemRig rig;
        rig.session().lock();
        // Unlocking at construction already recorded sync calls; clearing them leaves only what
        // the action itself causes.
        rig.sync().calls.clear();
        action.act(rig.session());
        EXPECT_EQ(rig.session().lastError(), "The vault is locked.");
        EXPECT_TRUE(rig.sync().calls.empty());
    }
}

TEST(SessionItemActions, ACopiedFieldIsConcealedAndClearedAfterTheDelayReadAtTheMomentOfTheCopy) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID id = storeLogin(session, {{"password", "s3cret"}, {"notes", "line one\nline two"}});

    // With 5 seconds, the text survives 4.9 s and is gone once the total reaches exactly 5.0 s.
    rig.settings.setClipboardSeconds(5);
    session.copyField("password", id);
    EXPECT_EQ(rig.fakeClipboard.text, "s3cret");
    EXPECT_TRUE(rig.fakeClipboard.concealed);
    rig.time.advance(4.9);
    EXPECT_EQ(rig.fakeClipboard.text, "s3cret");
    rig.time.advance(0.1);
    EXPECT_EQ(rig.fakeClipboard.text, "");

    // Zero turns the clearing off: the notes are still on the clipboard an hour later. The delay
    // in force at each copy governs that copy only.
    rig.settings.setClipboardSeconds(0);
    session.copyField("notes", id);
    rig.time.advance(3600);
    EXPECT_EQ(rig.fakeClipboard.text, "line one\nline two");
    EXPECT_FALSE(session.lastError());
}

TEST(SessionItemActions, CopyingFailsWithTheTextsOfEachCaseAndLeavesTheClipboardAlone) {
    const struct {
        const char* name;
        std::string field;
        ItemFields fields;
        std::function<void(ItemRig&, const UUID&)> arrange;
        // std::nullopt means the copy is silently skipped: an empty or missing field is no error.
        std::optional<std::string> error;  // "unreadable": the item's unreadable text
    } cases[] = {
        {"an empty field", "password", {{"password", ""}}, {}, std::nullopt},
        {"a missing field", "apiKey", {{"password", "pw"}}, {}, std::nullopt},
        {"no seed for a code", "totp", {{"password", "pw"}}, {}, "This item has no one-time code."},
        {"a seed that is no key", "totp", {{"totpSeed", "not base32!"}}, {}, "This item has no one-time code."},
        {"a locked vault",
         "password",
         {{"password", "pw"}},
         [](ItemRig& rig, const UUID&) { rig.session().lock(); },
         "The vault is locked."},
        {"a code while locked",
         "totp",
         {{"totpSeed", steadySeed}},
         [](ItemRig& rig, const UUID&) { rig.session().lock(); },
         "This item has no one-time code."},
        {"unreadable details",
         "password",
         {{"password", "pw"}},
         [](ItemRig& rig, const UUID& id) { rig.spoilDetails(id); },
         "unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRig rig;
        const UUID id = storeLogin(rig.session(), c.fields);
        if (c.arrange) c.arrange(rig, id);
        // The clipboard is filled beforehand, so each case can check that a failed copy left the
        // earlier text in place.
        rig.fakeClipboard.copyFromElsewhere("what was there");
        rig.session().copyField(c.field, id);
        EXPECT_EQ(rig.fakeClipboard.text, "what was there");
        std::optional<QString> expected;
        // The marker is replaced here because the id exists only once the item is stored. No
        // reload runs, so the item is unlisted and is named by its id.
        if (c.error) expected = QString::fromStdString(*c.error == "unreadable" ? unreadableText(id) : *c.error);
        EXPECT_EQ(rig.session().lastError(), expected);
    }
}

TEST(SessionItemActions, TheOneTimeCodeIsTheSeedsCurrentCodeAndCopiesWithoutABlank) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID id = storeLogin(session, {{"totpSeed", steadySeed}});
    // The seed's period keeps the code fixed over the test, so the session, computing its own
    // code, arrives at this same value.
    const std::string expected = TOTP::parse(steadySeed)->code(now());
    // Six characters proves the copied code holds no blank between its digit groups.
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(session.oneTimeCode(id), QString::fromStdString(expected));
    session.copyField("totp", id);
    EXPECT_EQ(rig.fakeClipboard.text, QString::fromStdString(expected));
    EXPECT_TRUE(rig.fakeClipboard.concealed);
}

// Each case lacks a usable seed, or a readable and unlocked vault. oneTimeCode() returns
// std::nullopt in every case and leaves lastError() unset.
TEST(SessionItemActions, NoOneTimeCodeWithoutAUsableSeedAndNeverAnErrorText) {
    const struct {
        const char* name;
        ItemFields fields;
        bool lock = false;
        bool spoil = false;
    } cases[] = {
        {"no seed", {{"password", "pw"}}},
        {"not a key", {{"totpSeed", "#!"}}},
        {"digits that give no code", {{"totpSeed", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=99"}}},
        {"a period that gives no code", {{"totpSeed", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0"}}},
        {"locked", {{"totpSeed", steadySeed}}, true},
        {"unreadable details", {{"totpSeed", steadySeed}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRig rig;
        const UUID id = storeLogin(rig.session(), c.fields);
        if (c.lock) rig.session().lock();
        if (c.spoil) rig.spoilDetails(id);
        EXPECT_EQ(rig.session().oneTimeCode(id), std::nullopt);
        EXPECT_FALSE(rig.session().lastError());
    }
    // A session with no vault returns no code either, for any id.
    SessionRig empty;
    empty.start();
    EXPECT_EQ(empty.session().oneTimeCode(UUID::random()), std::nullopt);
}

TEST(SessionItemActions, TypingAnswersEachFailureWithItsTextAndTypesNothing) {
    const struct {
        const char* name;
        std::string field;
        std::function<void(ItemRig&, const UUID&)> arrange;
        bool withApplication;
        std::string answer;  // "unreadable": the item's unreadable text
    } cases[] = {
        {"auto-type off, even without an application", "password",
         [](ItemRig& rig, const UUID&) { rig.settings.setAutoTypeEnabled(false); }, false,
         "Auto-type is off. Enable it in Settings \u2192 General."},
        {"no application",
         "password",
         {},
         false,
         "No app to type into. Open Quick Access while the target app is in front."},
        {"a missing field", "apiKey", {}, true, "This item has no apiKey."},
        {"an empty field", "notes", {}, true, "This item has no notes."},
        {"an unknown item's user name", "username", {}, true, "This item has no username."},
        {"locked", "password", [](ItemRig& rig, const UUID&) { rig.session().lock(); }, true, "The vault is locked."},
        {"unreadable details", "password", [](ItemRig& rig, const UUID& id) { rig.spoilDetails(id); }, true,
         "unreadable"},
        {"the typer fails", "password", [](ItemRig& rig, const UUID&) { rig.typer.failure = "Editor is gone."; }, true,
         "Editor is gone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRig rig;
        // The empty "notes" field drives the empty-field case. The reload puts the item in the
        // list, so an unreadable item is named by its title.
        UUID id = storeLogin(rig.session(), {{"password", "pw"}, {"notes", ""}});
        rig.session().reload();
        // The username case swaps in an unknown id. User names come from the list, so an id the
        // list lacks has no user name to type.
        if (c.field == "username") id = UUID::random();
        if (c.arrange) c.arrange(rig, id);
        std::optional<RunningApplication> target;
        // Without an application the target stays empty. The auto-type-off case then shows that
        // the setting is checked before the missing target.
        if (c.withApplication) target = application(42, "Editor");
        const std::string answer = c.answer == "unreadable" ? listedUnreadableText : c.answer;
        EXPECT_EQ(rig.typed(c.field, id, target), QString::fromStdString(answer));
        // Every failure is reported only through the callback: nothing is typed, and lastError()
        // stays empty.
        EXPECT_TRUE(rig.typer.typed.empty());
        EXPECT_FALSE(rig.session().lastError());
    }
}

// Details that do not open, found as they are read after the load: the person is told which item by its title (by its
// id when the session does not list it), and the item is counted among those that cannot be opened, once, until it
// is saved anew. A read that fails for another reason counts nothing.
TEST(SessionItemActions, AnItemFoundNotToOpenIsNamedByItsTitleAndCountedFromThen) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID listed = storeLogin(session, {{"password", "pw"}});
    session.reload();
    // Stored after the reload, this item stays unlisted, so its failure is named by id rather than
    // by title.
    const UUID unlisted = storeLogin(session, {{"password", "pw"}});
    int changes = 0;
    // Counts emissions so the test can show that an item already counted is not announced again.
    QObject::connect(&session, &VaultSession::corruptIDsChanged, [&] { ++changes; });
    rig.spoilDetails(listed);
    rig.spoilDetails(unlisted);
    // Spoiling the files counts nothing by itself; an item is counted only when a read of its
    // details fails.
    ASSERT_TRUE(session.corruptIDs().empty());

    EXPECT_FALSE(session.copyField("password", listed));
    EXPECT_EQ(session.lastError(), QString::fromStdString(listedUnreadableText));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{listed});
    // A second failing read of the same item, here through typing, neither adds it again nor emits
    // a change: the count stays at 1.
    EXPECT_EQ(rig.typed("password", listed, application(42, "Editor")), QString::fromStdString(listedUnreadableText));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{listed});
    EXPECT_EQ(changes, 1);

    EXPECT_FALSE(session.copyField("password", unlisted));
    EXPECT_EQ(session.lastError(), QString::fromStdString(unreadableText(unlisted)));
    EXPECT_EQ(session.corruptIDs(), (std::vector<UUID>{listed, unlisted}));

    // An I/O failure returns its own message and leaves corruptIDs() alone.
    EXPECT_EQ(session.detailsFailure(listed, VaultError::io("read x.vitem: Permission denied")),
              "read x.vitem: Permission denied");
    // The id inside the error decides which item is named. Because unlisted was counted at the
    // copy above, the change count stays at 2.
    EXPECT_EQ(session.detailsFailure(listed, VaultError::corruptItem(unlisted)),
              QString::fromStdString(unreadableText(unlisted)))
        << "another item's failure names that item";
    EXPECT_EQ(changes, 2);

    const auto item = std::ranges::find(session.items(), listed, &ItemOverview::id);
    ASSERT_NE(item, session.items().end());
    // A fresh save of the listed item takes it out of corruptIDs(), while the unlisted one stays.
    ASSERT_TRUE(test::saved(session, *item, test::loginDetails("new")));
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{unlisted});
}

TEST(SessionItemActions, AUserNameIsTypedFromTheListWithoutOpeningTheDetails) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID named = storeLogin(session, {{"password", "pw"}}, "alice@example.com");
    const UUID unnamed = storeLogin(session, {{"password", "pw"}}, std::nullopt);
    session.reload();
    // Both items have unreadable details, yet typing a user name still works because it is read
    // from the listed overview.
    rig.spoilDetails(named);
    rig.spoilDetails(unnamed);

    const RunningApplication editor = application(42, "Editor");
    // std::nullopt is the success answer; only the named item gets typed, which is why exactly one
    // typing is recorded.
    EXPECT_EQ(rig.typed("username", named, editor), std::nullopt);
    EXPECT_EQ(rig.typed("username", unnamed, editor), "This item has no username.");
    ASSERT_EQ(rig.typer.typed.size(), 1u);
    EXPECT_EQ(rig.typer.typed[0].first, "alice@example.com");
    EXPECT_EQ(rig.typer.typed[0].second, editor);
}

TEST(SessionItemActions, ASecretIsTypedInTheBackgroundWithTheValueReadBeforeALock) {
    ItemRig rig;
    VaultSession& session = rig.session();
    const UUID id = storeLogin(session, {{"password", "s3cret"}});
    std::optional<std::optional<QString>> answer;
    session.typeField("password", id, application(7, "Terminal"),
                      [&](std::optional<QString> text) { answer = std::move(text); });
    // No answer yet: typeField only queued the work, with userInitiated priority, and has typed
    // nothing.
    EXPECT_FALSE(answer);
    ASSERT_EQ(rig.background.waiting(), 1u);
    EXPECT_EQ(rig.background.nextPriority(), WorkPriority::userInitiated);
    EXPECT_TRUE(rig.typer.typed.empty());

    // The lock comes before the queued work runs, yet "s3cret" is still typed. The value was
    // therefore read when typeField was called, not when the work ran.
    session.lock();
    rig.background.runAll();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    ASSERT_EQ(rig.typer.typed.size(), 1u);
    EXPECT_EQ(rig.typer.typed[0].first, "s3cret");
}
