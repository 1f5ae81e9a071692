// The bridge's item requests over a real session and vault: "match", "fill", "save", "search", "copy", "code" and
// "generate", every error code they answer, and the secrets each hands out or keeps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "BridgeHandlerRig.h"
#include "Bridge/BrowserIntegration.h"
#include "Crypto/TOTP.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane::test {
namespace {

using JSON = nlohmann::json;
// A Base32 authenticator key of the RFC 6238 examples.
const std::string seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// Requests carry item IDs as strings, so each test turns an ID into its string form before putting
// it into a request.
std::string text(const UUID& id) { return id.uuidString(); }

// Collects the titles in reply order. `at` throws when the reply has no "items" key, so a reply
// without a list fails the test instead of yielding an empty vector.
std::vector<std::string> titles(const JSON& reply) {
    std::vector<std::string> titles;
    for (const JSON& item : reply.at("items")) titles.push_back(item.at("title"));
    return titles;
}

TEST(BridgeItemRequests, AnswerEveryErrorCode) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    // The password makes this a full login, but its authenticator key is not Base32, so a "code"
    // or "copy totp" request on it gets past the item lookup and fails at parsing the key.
    const std::string site = text(rig.add(ItemType::login, "Site", "ada", {"https://example.com"},
                                          {{"password", "pw"}, {"totpSeed", "not base32!"}}, rig.clock)
                                      .id());
    // An empty password, which both fill and copy refuse with "no_password".
    const std::string noPassword = text(rig.addLogin("No password", "https://example.com", "").id());
    // Added without a user name or a key, so it serves the "no_username" copy case and the
    // key-less "code" case.
    const std::string noUser = text(rig.addLogin("No user", "https://example.com").id());
    // An API key on the very site the page is on: fill still answers "origin_mismatch", so a
    // matching address alone does not let a non-login be filled.
    const std::string api =
        text(rig.add(ItemType::apiKey, "API", "ada", {"https://example.com"}, {{"apiKey", "k"}}, rig.clock).id());
    // A fresh random ID that was never stored, for the unknown-item cases.
    const std::string unknown = text(UUID::random());
    const std::string page = "https://example.com/login";

    struct Case {
        const char* name;
        JSON request;
        const char* error;
    };
    // Fill answers "bad_request" only when the url or item is missing. An unknown item, an API
    // key, another site, plain http and a hostless page all answer the same "origin_mismatch".
    // Copy compares field names case-sensitively, so "Password" is "bad_field".
    const Case cases[] = {
        {"match without url", {{"type", "match"}}, "bad_url"},
        {"match with an empty url", {{"type", "match"}, {"url", ""}}, "bad_url"},
        {"match with a blank in the url", {{"type", "match"}, {"url", "https://exa mple.com/"}}, "bad_url"},
        {"fill without url", {{"type", "fill"}, {"itemID", site}}, "bad_request"},
        {"fill with an empty url", {{"type", "fill"}, {"url", ""}, {"itemID", site}}, "bad_request"},
        {"fill without item", {{"type", "fill"}, {"url", page}}, "bad_request"},
        {"fill on another site",
         {{"type", "fill"}, {"url", "https://other.org/"}, {"itemID", site}},
         "origin_mismatch"},
        {"fill of an API key on its own site", {{"type", "fill"}, {"url", page}, {"itemID", api}}, "origin_mismatch"},
        {"fill of an unknown item", {{"type", "fill"}, {"url", page}, {"itemID", unknown}}, "origin_mismatch"},
        {"fill on a plain-http page",
         {{"type", "fill"}, {"url", "http://example.com/"}, {"itemID", site}},
         "origin_mismatch"},
        {"fill on a page without a host",
         {{"type", "fill"}, {"url", "about:blank"}, {"itemID", site}},
         "origin_mismatch"},
        {"fill of a login without password", {{"type", "fill"}, {"url", page}, {"itemID", noPassword}}, "no_password"},
        {"save without url", {{"type", "save"}, {"password", "pw"}}, "bad_request"},
        {"save on a page without a host",
         {{"type", "save"}, {"url", "about:blank"}, {"password", "pw"}},
         "bad_request"},
        {"save of a file",
         {{"type", "save"}, {"url", "file:///home/ada/login.html"}, {"password", "pw"}},
         "bad_request"},
        {"save without password", {{"type", "save"}, {"url", page}}, "bad_request"},
        {"save with an empty password", {{"type", "save"}, {"url", page}, {"password", ""}}, "bad_request"},
        {"copy without item", {{"type", "copy"}, {"field", "username"}}, "no_item"},
        {"copy of an unknown item", {{"type", "copy"}, {"itemID", unknown}, {"field", "username"}}, "no_item"},
        {"copy without field", {{"type", "copy"}, {"itemID", site}}, "bad_field"},
        {"copy of a field in another case", {{"type", "copy"}, {"itemID", site}, {"field", "Password"}}, "bad_field"},
        {"copy of another field", {{"type", "copy"}, {"itemID", site}, {"field", "notes"}}, "bad_field"},
        {"copy of a missing user name", {{"type", "copy"}, {"itemID", noUser}, {"field", "username"}}, "no_username"},
        {"copy of an empty password", {{"type", "copy"}, {"itemID", noPassword}, {"field", "password"}}, "no_password"},
        {"copy of a code the item has not", {{"type", "copy"}, {"itemID", site}, {"field", "totp"}}, "no_code"},
        {"code without item", {{"type", "code"}}, "no_code"},
        {"code of an unknown item", {{"type", "code"}, {"itemID", unknown}}, "no_code"},
        {"code of a key that does not parse", {{"type", "code"}, {"itemID", site}}, "no_code"},
        {"code of an item without key", {{"type", "code"}, {"itemID", noUser}}, "no_code"},
    };
    // Counted before the loop so the end can show that no refused save added an item.
    const size_t itemsBefore = rig.session().items().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JSON request = c.request;
        // Every reply must echo this id and have exactly the three keys compared. A whole-object
        // comparison also fails on any extra key, such as a stray secret.
        request["id"] = 11;
        EXPECT_EQ(rig.askJSON(request), JSON({{"id", 11}, {"ok", false}, {"error", c.error}}));
    }
    EXPECT_EQ(rig.session().items().size(), itemsBefore) << "no refused save stored anything";
    EXPECT_TRUE(rig.fakeClipboard.text.isEmpty()) << "no refused copy reached the clipboard";
}

TEST(BridgeItemRequests, MatchRanksTheExactHostThenTheSiteThenFavouritesThenTheNewest) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    // Timestamps are seconds, so "old" is 1000 seconds before the rig's clock.
    const Timestamp old = rig.clock - 1000;
    rig.add(ItemType::login, "Site, newest", "ada", {"https://example.co.uk"}, {{"password", "pw"}}, rig.clock);
    // An exact-host match that is older than "Site, newest" but must still rank above it.
    rig.add(ItemType::login, "Exact host, old", "ada", {"https://login.example.co.uk/path"}, {{"password", "pw"}}, old);
    // An address without a scheme, marked as a favourite by the last argument, so it ranks above
    // the newer "Site, newest" within the site group.
    rig.add(ItemType::login, "Site, favourite, old", "ada", {"example.co.uk"}, {{"password", "pw"}}, old, true);
    rig.add(ItemType::login, "Another site", "ada", {"https://other.co.uk"}, {{"password", "pw"}}, rig.clock);
    // A secure note on the exact host, absent from the expected list: match leaves it out even
    // though its host matches.
    rig.add(ItemType::secureNote, "A note of the site", std::nullopt, {"https://login.example.co.uk"}, {{"notes", "n"}},
            rig.clock);
    const auto category = rig.session().saveCategory(std::nullopt, "Work", "briefcase", "blue");
    // The upper-case host still ranks as an exact-host match. Its time of `old - 1` puts it right
    // after "Exact host, old", because ties within a group go newest first.
    ItemOverview filed = rig.addLogin("Exact host, filed", "https://LOGIN.example.co.uk", "pw", old - 1);
    filed.categoryID = category;
    // Writes through the store directly, so the session must reload before its item list carries
    // the category.
    rig.session().store()->save(filed, ItemDetails({{"password", "pw"}}, {}), false);
    rig.session().reload();

    // The path and query are ignored; only the host of the page decides the ranking.
    const JSON reply = rig.askJSON({{"id", 2}, {"type", "match"}, {"url", "https://login.example.co.uk/sign-in?x=1"}});
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(titles(reply), (std::vector<std::string>{"Exact host, old", "Exact host, filed", "Site, favourite, old",
                                                       "Site, newest"}));
    // The category is named by its title. An item without one has no "category" key at all, rather
    // than a null.
    EXPECT_EQ(reply["items"][1]["category"], "Work");
    EXPECT_FALSE(reply["items"][0].contains("category"));
    EXPECT_EQ(reply["items"][0]["host"], "login.example.co.uk");
    EXPECT_EQ(reply["items"][0]["type"], "login");
    for (const JSON& item : reply["items"]) EXPECT_FALSE(item.contains("password")) << item.dump();

    struct Case {
        const char* url;
        std::vector<std::string> titles;
    };
    // Items on plain http: a local name and a private address.
    rig.addLogin("Dev server", "http://localhost:8080");
    rig.addLogin("Router", "http://192.168.1.1");
    // Plain http matches only items stored with that http address. The page on port 3000 still
    // finds the item on port 8080, so ports play no part. Pages without a host, or without a
    // scheme, answer ok with an empty list rather than the "bad_url" an empty url gets.
    const Case pages[] = {
        {"http://example.co.uk/", {}},  // plain http of an ordinary site
        {"http://localhost:3000/", {"Dev server"}},
        {"http://192.168.1.1/admin", {"Router"}},  // its own http address
        {"about:blank", {}},
        {"file:///home/ada/page.html", {}},
        {"chrome://settings", {}},
        {"//login.example.co.uk/", {}},  // no scheme: no https page
    };
    for (const Case& page : pages) {
        SCOPED_TRACE(page.url);
        const JSON found = rig.askJSON({{"id", 3}, {"type", "match"}, {"url", page.url}});
        EXPECT_EQ(found["ok"], true);
        EXPECT_EQ(titles(found), page.titles);
    }
}

TEST(BridgeItemRequests, FillHandsOverTheLoginWithItsCurrentCode) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview login = rig.add(ItemType::login, "Mail", "ada@example.com", {"https://mail.example.com"},
                                       {{"password", "s3cret"}, {"totpSeed", seed}}, rig.clock);
    const ItemOverview plain = rig.addLogin("Plain", "https://mail.example.com", "plain-pw");
    const std::string page = "https://mail.example.com/login";

    JSON reply = rig.askJSON({{"id", 1}, {"type", "fill"}, {"url", page}, {"itemID", text(login.id())}});
    EXPECT_EQ(reply["locked"], false);
    // The expected code is computed at the rig's clock, so the handler takes its time from that
    // clock.
    EXPECT_EQ(
        reply["credential"],
        JSON({{"username", "ada@example.com"}, {"password", "s3cret"}, {"totp", TOTP::parse(seed)->code(rig.clock)}}));
    // The secret is only inside "credential", never at the top level of the reply.
    EXPECT_FALSE(reply.contains("password"));

    reply = rig.askJSON({{"id", 2}, {"type", "fill"}, {"url", page}, {"itemID", text(plain.id())}});
    // Absent parts are left out of the credential, not sent as empty strings or nulls.
    EXPECT_EQ(reply["credential"], JSON({{"password", "plain-pw"}})) << "no user name, no key";

    // Damages the stored details, so the fill fails on reading them. `ask` returns the raw
    // response, whose error here is a message naming the item, not one of the short codes.
    rig.spoilDetails(plain.id());
    const BridgeResponse unreadable =
        rig.ask({{"id", 3}, {"type", "fill"}, {"url", page}, {"itemID", text(plain.id())}});
    EXPECT_EQ(unreadable.ok, false);
    EXPECT_EQ(unreadable.error, "Item " + text(plain.id()) + " is unreadable.");
}

TEST(BridgeItemRequests, SaveStoresTheSiteAloneAndMatchFindsIt) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    struct Case {
        const char* name;
        JSON request;
        std::string title;
        std::string address;
        std::optional<std::string> username;
    };
    // Without a title, the stored title is the site's registrable domain
    // ("Login.Shop.Example.CO.UK" gives "example.co.uk"). The address keeps the scheme and the
    // full host, lowercased, and drops the port, path, query and fragment. A title of blanks is
    // kept as given, an empty user name is stored as none, a url without a scheme becomes https,
    // and a local address keeps http and serves as its own title.
    const Case cases[] = {
        {"upper-case host, port, path and query",
         {{"url", "HTTPS://Login.Shop.Example.CO.UK:8443/a/b?next=%2F#top"}, {"username", "ada"}},
         "example.co.uk",
         "https://login.shop.example.co.uk",
         "ada"},
        {"a title of blanks",
         {{"url", "https://mail.example.com/"}, {"title", "   "}},
         "   ",
         "https://mail.example.com",
         std::nullopt},
        {"a title and an empty user name",
         {{"url", "https://a.example.org/"}, {"title", "Mine"}, {"username", ""}},
         "Mine",
         "https://a.example.org",
         std::nullopt},
        {"no scheme", {{"url", "//Portal.Example.net/x"}}, "example.net", "https://portal.example.net", std::nullopt},
        {"a local address", {{"url", "http://127.0.0.1:8000/"}}, "127.0.0.1", "http://127.0.0.1", std::nullopt},
    };
    // Request ids start at 2 and rise by one per case.
    int64_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JSON request = c.request;
        request["id"] = ++id;
        request["type"] = "save";
        request["password"] = "new-pw";
        const size_t before = rig.session().items().size();
        const JSON reply = rig.askJSON(request);
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        ASSERT_EQ(reply["items"].size(), 1u);
        // "info" reports the vault's item count after the save, here one more than before.
        EXPECT_EQ(reply["info"]["items"], before + 1) << "the summary counts the new login";

        const UUID saved = *UUID::parse(reply["items"][0]["id"].get<std::string>());
        const auto stored = std::ranges::find(rig.session().items(), saved, &ItemOverview::id);
        ASSERT_NE(stored, rig.session().items().end());
        EXPECT_EQ(stored->type, ItemType::login);
        EXPECT_EQ(stored->title, c.title);
        EXPECT_EQ(stored->urls, std::vector<std::string>{c.address});
        EXPECT_EQ(stored->username, c.username);
        // A saved login is always tagged "browser", left unfiled and not a favourite.
        EXPECT_EQ(stored->tags, std::vector<std::string>{"browser"});
        EXPECT_FALSE(stored->categoryID);
        EXPECT_FALSE(stored->favorite);
        // Only the password is stored as a field.
        EXPECT_EQ(rig.session().store()->details(saved).fields, ItemFields({{"password", "new-pw"}}));

        // The entry the save answered must appear unchanged in a match on the stored address, so
        // save and match describe an item in the same shape.
        const JSON found = rig.askJSON({{"id", 99}, {"type", "match"}, {"url", c.address + "/again"}});
        EXPECT_NE(std::ranges::find(found["items"], reply["items"][0]), found["items"].end()) << found.dump();
    }
}

TEST(BridgeItemRequests, SaveThatCannotStoreAnswersAnError) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    // The items folder gives way to a file: no item can be written, not even by root.
    const auto items = rig.session().store()->itemsURL();
    // Replaces the items folder with a plain file, so writing any item fails.
    std::filesystem::remove_all(items);
    std::ofstream(items) << "in the way";

    const BridgeResponse reply =
        rig.ask({{"id", 8}, {"type", "save"}, {"url", "https://example.com/"}, {"password", "pw"}});
    EXPECT_EQ(reply.ok, false);
    ASSERT_TRUE(reply.error);
    // The reply forwards the session's own error text.
    EXPECT_EQ(reply.error, rig.session().lastError()->toStdString());
    EXPECT_FALSE(reply.items);
}

TEST(BridgeItemRequests, SearchTrimsTheQueryAndClampsTheLimit) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    // 30 logins match "mail", more than any limit allows.
    for (int i = 0; i < 30; ++i) rig.addLogin("Mail " + std::to_string(i), "https://example.com");
    rig.addLogin("Bank", "https://bank.example");
    struct Case {
        JSON query, limit;
        size_t count;
    };
    // A missing limit gives 8. The query is trimmed, so " \tmail\t " finds the mail logins. Limits
    // of 0 or below become 1, and limits above 25 become 25. A blank or missing query answers an
    // empty list, still with ok.
    const Case cases[] = {
        {"mail", nullptr, 8}, {" \tmail\t ", 3, 3},  {"mail", 0, 1},
        {"mail", -5, 1},      {"mail", 100, 25},     {"bank", 25, 1},
        {"   ", nullptr, 0},  {nullptr, nullptr, 0}, {"nothing like it", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.dump() + " limit " + c.limit.dump());
        const JSON reply = rig.askJSON({{"id", 4}, {"type", "search"}, {"query", c.query}, {"limit", c.limit}});
        EXPECT_EQ(reply["ok"], true);
        // "items" is present even when nothing was found.
        ASSERT_TRUE(reply.contains("items"));
        EXPECT_EQ(reply["items"].size(), c.count);
    }
    // A request without a "limit" key at all.
    EXPECT_EQ(titles(rig.askJSON({{"id", 5}, {"type", "search"}, {"query", "bank"}})),
              std::vector<std::string>{"Bank"});
}

TEST(BridgeItemRequests, CopyAndGeneratePutConcealedValuesOnTheClipboard) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview login = rig.add(ItemType::login, "Mail", "ada", {"https://mail.example.com"},
                                       {{"password", "pw"}, {"totpSeed", seed}}, rig.clock);
    const ItemOverview note =
        rig.add(ItemType::secureNote, "Note", std::nullopt, {}, {{"notes", "the note's text"}}, rig.clock);
    const ItemOverview key = rig.add(ItemType::apiKey, "Key", std::nullopt, {}, {{"apiKey", "k-123"}}, rig.clock);
    struct Case {
        const UUID& item;
        const char* field;
        std::function<QString()> expected;
    };
    // "password" copies each item type's secret: a note's text, an API key's key. The expected
    // code is computed when the lambda runs, after the reply, at the current time.
    const Case cases[] = {
        {login.id(), "username", [] { return QStringLiteral("ada"); }},
        {login.id(), "password", [] { return QStringLiteral("pw"); }},
        {note.id(), "password", [] { return QStringLiteral("the note's text"); }},
        {key.id(), "password", [] { return QStringLiteral("k-123"); }},
        {login.id(), "totp", [] { return QString::fromStdString(TOTP::parse(seed)->code(drovane::now())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Puts other text on the clipboard first, so each case shows the copy replaced it.
        rig.fakeClipboard.copyFromElsewhere("before");
        const JSON reply = rig.askJSON({{"id", 6}, {"type", "copy"}, {"itemID", text(c.item)}, {"field", c.field}});
        EXPECT_EQ(reply["ok"], true);
        EXPECT_EQ(rig.fakeClipboard.text, c.expected());
        EXPECT_TRUE(rig.fakeClipboard.concealed);
        // The copied value must not appear anywhere in the serialized reply.
        EXPECT_EQ(reply.dump().find(rig.fakeClipboard.text.toStdString()), std::string::npos)
            << "the value stays out of the reply";
    }

    // With the vault locked, generate still answers and says it is locked.
    rig.session().lock();
    const JSON generated = rig.askJSON({{"id", 7}, {"type", "generate"}});
    EXPECT_EQ(generated["locked"], true) << "works without an open vault";
    const QString password = rig.fakeClipboard.text;
    EXPECT_EQ(password.size(), BridgeHandler::generatedLength);
    EXPECT_TRUE(rig.fakeClipboard.concealed);
    EXPECT_EQ(generated.dump().find(password.toStdString()), std::string::npos);
    // Virtual time reaching "clipboardSeconds" empties the clipboard.
    rig.time.advance(double(rig.settings.clipboardSeconds()));
    EXPECT_TRUE(rig.fakeClipboard.text.isEmpty()) << "cleared after \"clipboardSeconds\"";

    // A setting of 0 turns the clearing off, so an hour later the password is still there.
    rig.settings.setClipboardSeconds(0);
    rig.askJSON({{"id", 8}, {"type", "generate"}});
    rig.time.advance(3600);
    EXPECT_EQ(rig.fakeClipboard.text.size(), BridgeHandler::generatedLength) << "0: never cleared";
}

TEST(BridgeItemRequests, CodeAnswersTheCodeAndTheSecondsItStaysValid) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview item =
        rig.add(ItemType::apiKey, "Console", std::nullopt, {}, {{"apiKey", "k"}, {"totpSeed", seed}}, rig.clock);
    // 1,700,000,040 is 56,666,668 × 30, so it starts a 30-second code step.
    const Timestamp minute = 1'700'000'040;  // a whole minute
    struct Case {
        Timestamp at;
        int64_t remaining;
    };
    // The remaining time is the rest of the 30-second step, rounded up: at +17 it is 30 − 17 = 13,
    // at the start it is the full 30, and at +29.9 the 0.1 left becomes 1.
    for (const Case& c : {Case{minute + 17, 13}, Case{minute, 30}, Case{minute + 29.9, 1}}) {
        SCOPED_TRACE(c.at - minute);
        // Moving the rig's clock moves the time the handler computes codes at.
        rig.clock = c.at;
        const JSON reply = rig.askJSON({{"id", 9}, {"type", "code"}, {"itemID", text(item.id())}});
        EXPECT_EQ(reply["code"], TOTP::parse(seed)->code(c.at));
        EXPECT_EQ(reply["remaining"], c.remaining);
        EXPECT_EQ(reply["locked"], false);
    }
}

}  // namespace
// The session writes elsewhere: the save's reply waits for the write, so the extension hears of a login only once
// the vault has it, and of a failed write as a failure.
TEST(BridgeSave, TheReplyWaitsForTheVaultsWrite) {
    BridgeHandlerRig rig;
    // Holds each queued write until `runAll`, so the test decides when the vault's writes happen.
    ManualExecutor writes;
    // Set before the vault opens, so the session's writes go through `writes`.
    rig.writer = &writes;
    rig.openUnlocked();
    // Calls the handler directly instead of `askJSON`, so the reply can stay pending while the
    // write waits. The origin is set by hand because the request is built from raw bytes.
    const auto ask = [&](const std::string& url) {
        BridgeRequest request = *BridgeRequest::decode(asBytes(
            JSON({{"id", 5}, {"type", "save"}, {"url", url}, {"password", "pw"}}).dump()));
        request.origin = BrowserIntegration::chromiumOrigin();
        // Shared, so the callback can fill the reply after `ask` has returned.
        auto reply = std::make_shared<std::optional<BridgeResponse>>();
        rig.handler->handle(std::move(request), [reply](BridgeResponse response) { *reply = std::move(response); });
        return reply;
    };

    auto reply = ask("https://login.example.com/");
    // No reply yet: the one queued write has not run.
    EXPECT_FALSE(*reply);
    EXPECT_EQ(writes.waiting(), 1u);
    writes.runAll();
    ASSERT_TRUE(*reply);
    ASSERT_TRUE((*reply)->items && (*reply)->items->size() == 1u);
    // Only after the write ran does the session hold the new login.
    EXPECT_EQ(rig.session().items().size(), 1u);

    // A lock before the write ran took the keys: nothing was stored, and the reply says so.
    reply = ask("https://bank.example.com/");
    // Locks between queueing the write and running it.
    rig.session().lock();
    writes.runAll();
    ASSERT_TRUE(*reply);
    EXPECT_EQ((*reply)->error, "The vault is locked.");
}

}  // namespace drovane::test
