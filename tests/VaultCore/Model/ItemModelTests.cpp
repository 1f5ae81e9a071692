/*
 * Tests the item model: the list of item kinds and what each kind names, the overview's JSON form,
 * equality and address hosts, and the details' secret history. Times round to whole milliseconds
 * and are written as integer milliseconds, and text compares by canonical Unicode equivalence.
 * recordingChanges builds the history of changed secret fields from the previous details, keeping
 * at most ten revisions, newest first.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Model/ItemType.h"

using namespace drovane;
using JSON = JSONCoding::JSON;

namespace {

// The two spellings render alike. The tests use them to check that equality, hashing and lookups
// treat canonically equivalent text as the same.
const char* const decomposedE = "e\xCC\x81";  // "e" + combining acute accent
const char* const precomposedE = "\xC3\xA9";  // "é"

// Written in lower case here; the overview writes it back in upper case, as the JSON test shows.
UUID fixedID() { return *UUID::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"); }

ItemOverview sampleOverview() {
    // Favorite is true, and the times of 1000.0 and 2000.5 seconds are written as 1000000 and
    // 2000500 milliseconds.
    return ItemOverview(fixedID(), ItemType::login, "Mail", std::string("alice"), {"https://mail.example.com"},
                        {"org.example.mail.desktop"}, {"work"}, std::nullopt, true, 1000.0, 2000.5);
}

std::vector<std::string> rawValues(const std::vector<ItemType>& types) {
    std::vector<std::string> raw;
    for (ItemType type : types) raw.push_back(type.rawValue());
    return raw;
}

std::string jsonText(const JSON& json) { return toString(JSONCoding::encode(json)); }

}  // namespace

TEST(ItemType, ListsKindsInDeclarationOrder) {
    EXPECT_EQ(rawValues(ItemType::allCases()), (std::vector<std::string>{"login", "apiKey", "dbCredential", "webhook",
                                                                         "secureNote", "sshKey", "category"}));
    // userTypes is allCases without category.
    EXPECT_EQ(rawValues(ItemType::userTypes()),
              (std::vector<std::string>{"login", "apiKey", "dbCredential", "webhook", "secureNote", "sshKey"}));
    // These are the field keys recordingChanges keeps history for; fields such as notes or url are
    // never recorded.
    EXPECT_EQ(ItemType::secretFieldKeys(), (std::set<std::string>{"password", "totpSeed", "apiKey", "secret",
                                                                  "privateKey", "passphrase", "connectionString"}));
}

TEST(ItemType, DescribesEachKind) {
    struct Case {
        ItemType type;
        const char* displayName;
        const char* primary;
        std::vector<std::string> fieldKeys;
    };
    for (const Case& c : std::vector<Case>{
             {ItemType::login, "Login", "password", {"password", "totpSeed", "notes"}},
             {ItemType::apiKey, "API Key", "apiKey", {"apiKey", "secret", "endpoint", "notes"}},
             {ItemType::dbCredential,
              "Database",
              "password",
              {"host", "port", "database", "password", "connectionString", "notes"}},
             {ItemType::webhook, "Webhook", "url", {"url", "secret", "notes"}},
             {ItemType::secureNote, "Secure Note", "notes", {"notes"}},
             {ItemType::sshKey, "SSH Key", "privateKey", {"privateKey", "publicKey", "passphrase", "host", "notes"}},
             {ItemType::category, "Category", "name", {"icon", "color"}},
         }) {
        EXPECT_EQ(c.type.displayName(), c.displayName);
        EXPECT_EQ(c.type.primarySecretField(), c.primary);
        EXPECT_EQ(c.type.fieldKeys(), c.fieldKeys);
        // Each kind's id is its raw value, and both the raw-value form and the JSON form read back
        // to the same kind.
        EXPECT_EQ(c.type.id(), c.type.rawValue());
        EXPECT_EQ(ItemType::fromRawValue(c.type.rawValue()), c.type);
        EXPECT_EQ(ItemType::fromJSON(c.type.toJSON()), c.type);
    }
}

TEST(ItemType, RefusesUnknownRawValues) {
    // Matching is exact, so a different case, empty text and a trailing space are all refused.
    for (const char* text : {"wifi", "Login", "", "login "}) EXPECT_FALSE(ItemType::fromRawValue(text)) << text;
    // JSON reads throw JSONCoding::Error for a non-string and for an unknown name alike.
    EXPECT_THROW(ItemType::fromJSON(JSON(3)), JSONCoding::Error);
    EXPECT_THROW(ItemType::fromJSON(JSON("wifi")), JSONCoding::Error);
}

TEST(ItemOverview, RoundsTimesToWholeMilliseconds) {
    // 0.0625 s is 62.5 ms and rounds up to 63, while 1.2344 s is 1234.4 ms and rounds down to
    // 1234. The constructor does the rounding, not only the writer.
    ItemOverview overview(fixedID(), ItemType::secureNote, "n", std::nullopt, {}, {}, {}, std::nullopt, false, 0.0625,
                          1.2344);
    EXPECT_EQ(overview.createdAt, 0.063);
    EXPECT_EQ(overview.updatedAt, 1.234);
}

TEST(ItemOverview, WritesSortedMembersAndLeavesOutAbsentOptionals) {
    // Members come out in sorted key order with no spaces. categoryID is left out because it is
    // unset, and the id is written in upper case.
    EXPECT_EQ(jsonText(sampleOverview().toJSON()),
              R"({"bundleIDs":["org.example.mail.desktop"],"createdAt":1000000,"favorite":true,)"
              R"("id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","tags":["work"],"title":"Mail","type":"login",)"
              R"("updatedAt":2000500,"urls":["https://mail.example.com"],"username":"alice"})");

    ItemOverview withCategory = sampleOverview();
    withCategory.username.reset();
    withCategory.categoryID = fixedID();
    // Clearing username removes its member entirely rather than writing null.
    JSON json = withCategory.toJSON();
    EXPECT_FALSE(json.contains("username"));
    EXPECT_EQ(json["categoryID"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(ItemOverview::fromJSON(json), withCategory);
}

TEST(ItemOverview, DecodesWhatItEncodes) {
    ItemOverview overview = sampleOverview();
    EXPECT_EQ(ItemOverview::fromJSON(JSONCoding::decode(JSONCoding::encode(overview.toJSON()))), overview);
}

TEST(ItemOverview, ReadsAbsentOrNullOptionalsAsNone) {
    JSON json = sampleOverview().toJSON();
    json.erase("username");
    EXPECT_FALSE(ItemOverview::fromJSON(json).username);
    // An explicit null reads the same as a missing member, for either optional.
    json["username"] = nullptr;
    json["categoryID"] = nullptr;
    ItemOverview overview = ItemOverview::fromJSON(json);
    EXPECT_FALSE(overview.username);
    EXPECT_FALSE(overview.categoryID);
}

TEST(ItemOverview, RefusesMissingOrMistypedMembers) {
    const JSON valid = sampleOverview().toJSON();
    // Each required member is refused when missing; username and categoryID are not in this list
    // because they are optional.
    for (const char* member :
         {"id", "type", "title", "urls", "bundleIDs", "tags", "favorite", "createdAt", "updatedAt"}) {
        JSON json = valid;
        json.erase(member);
        EXPECT_THROW(ItemOverview::fromJSON(json), JSONCoding::Error) << "without " << member;
    }
    struct Case {
        const char* member;
        JSON value;
    };
    // Each mistyped value is refused: an unknown kind, numbers where text belongs, a lone URL
    // instead of a list, a non-string tag, a number for favorite and a malformed categoryID. A
    // fractional createdAt is refused too, since times are whole milliseconds, and so is an id cut
    // to its first group.
    for (const Case& c : std::vector<Case>{{"type", "wifi"},
                                           {"title", 5},
                                           {"username", 5},
                                           {"urls", "https://a.example"},
                                           {"tags", JSON::array({1})},
                                           {"favorite", 1},
                                           {"categoryID", "not-a-uuid"},
                                           {"createdAt", 1.5},
                                           {"id", "0F1E2D3C"}}) {
        JSON json = valid;
        json[c.member] = c.value;
        EXPECT_THROW(ItemOverview::fromJSON(json), JSONCoding::Error) << c.member << " = " << c.value.dump();
    }
    EXPECT_THROW(ItemOverview::fromJSON(JSON::array()), JSONCoding::Error);
}

TEST(ItemOverview, ComparesTextsByCanonicalEquivalenceAndHashesAlike) {
    ItemOverview a = sampleOverview(), b = sampleOverview();
    a.title = std::string("Caf") + precomposedE;
    b.title = std::string("Caf") + decomposedE;
    a.tags = {precomposedE};
    b.tags = {decomposedE};
    EXPECT_EQ(a, b);
    // Equal values must hash alike, so a set lookup with the decomposed spelling finds the
    // precomposed one.
    EXPECT_EQ(std::hash<ItemOverview>()(a), std::hash<ItemOverview>()(b));

    std::unordered_set<ItemOverview> set{a};
    EXPECT_TRUE(set.contains(b));
}

TEST(ItemOverview, DiffersInEveryField) {
    const ItemOverview base = sampleOverview();
    // Each change touches one field. An empty username and a missing one count as different, and
    // 0.001 s, one millisecond, is enough to tell two times apart.
    std::vector<std::function<void(ItemOverview&)>> changes = {
        [](ItemOverview& o) { o.type = ItemType::apiKey; },
        [](ItemOverview& o) { o.title = "Other"; },
        [](ItemOverview& o) { o.username.reset(); },
        [](ItemOverview& o) { o.username = ""; },
        [](ItemOverview& o) { o.urls.push_back("b.example"); },
        [](ItemOverview& o) { o.bundleIDs.clear(); },
        [](ItemOverview& o) { o.tags = {"home"}; },
        [](ItemOverview& o) { o.categoryID = UUID::random(); },
        [](ItemOverview& o) { o.favorite = false; },
        [](ItemOverview& o) { o.createdAt += 0.001; },
        [](ItemOverview& o) { o.updatedAt += 0.001; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        ItemOverview changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
    }
    // The id is changed by building a new overview with a random id and every other field copied.
    ItemOverview otherID(UUID::random(), base.type, base.title, base.username, base.urls, base.bundleIDs, base.tags,
                         base.categoryID, base.favorite, base.createdAt, base.updatedAt);
    EXPECT_NE(otherID, base);
}

TEST(ItemOverview, HostsFollowTheAddressRules) {
    struct Case {
        std::vector<std::string> urls;
        std::vector<std::string> hosts;
    };
    // hosts lower-cases the host and drops the scheme, credentials, port, path, query and
    // fragment. It reads text without a scheme as https and skips entries with no host, keeping
    // duplicates in their order.
    for (const Case& c : std::vector<Case>{
             {{}, {}},
             {{"example.com"}, {"example.com"}},  // no scheme: read as https
             {{"https://Mail.Example.COM/inbox"}, {"mail.example.com"}},
             {{"https://user:pw@example.org:8443/a/b?q=1#f"}, {"example.org"}},
             {{"ftp://files.example.net/pub"}, {"files.example.net"}},
             {{"localhost:3000/path"}, {"localhost"}},
             {{"https://[2001:DB8::1]:8443/x", "[::1]"}, {"2001:db8::1", "::1"}},
             {{"http://192.168.0.1/admin"}, {"192.168.0.1"}},
             {{"a.example", "https://", "b.example", "not a url", "a.example"},
              {"a.example", "b.example", "a.example"}},
             {{"example.com/?next=https://other.example"}, {}},  // has "://", so no prefix, so no host
             {{"mailto:alice@example.com", "file:///etc/hosts"}, {"example.com"}},
             {{"https:///a.example/x", "b.example", "HTTP:///c.example"}, {"b.example"}},  // empty authority: no host
             {{"https://B\xC3\x9C"
               "CHER.example/"},
              {"b\xC3\xBC"
               "cher.example"}},  // "BÜCHER" in lower case
         }) {
        ItemOverview overview = sampleOverview();
        overview.urls = c.urls;
        EXPECT_EQ(overview.hosts(), c.hosts) << (c.urls.empty() ? "" : c.urls.front());
    }
}

TEST(ItemDetails, WritesBothMembersAndDecodesThem) {
    // History times are written as integer milliseconds, so 1.5 s becomes 1500, and an empty notes
    // value is kept.
    ItemDetails details({{"password", "hunter2"}, {"notes", ""}}, {SecretRevision("password", "old", 1.5)});
    EXPECT_EQ(jsonText(details.toJSON()), R"({"fields":{"notes":"","password":"hunter2"},)"
                                          R"("history":[{"changedAt":1500,"field":"password","value":"old"}]})");
    EXPECT_EQ(ItemDetails::fromJSON(details.toJSON()), details);
    // Empty details still write both members, as an empty object and an empty array.
    EXPECT_EQ(jsonText(ItemDetails().toJSON()), R"({"fields":{},"history":[]})");
}

// A value no save has shown yet says so, and only such a value: older files read as seen, and older readers pass the
// member over. A save shows every value.
TEST(ItemDetails, AnUnseenValueIsMarkedUntilASaveShowsIt) {
    SecretRevision unseen("password", "overruled", 1.5);
    unseen.unseen = true;
    ItemDetails details({{"password", "now"}}, {unseen, SecretRevision("password", "old", 1)});
    // unseen is written only where it is true; the older revision carries no such member at all.
    EXPECT_EQ(jsonText(details.toJSON()),
              R"({"fields":{"password":"now"},"history":[{"changedAt":1500,"field":"password","unseen":true,)"
              R"("value":"overruled"},{"changedAt":1000,"field":"password","value":"old"}]})");
    const ItemDetails read = ItemDetails::fromJSON(details.toJSON());
    EXPECT_TRUE(read.history[0].unseen);
    EXPECT_FALSE(read.history[1].unseen);
    // A non-boolean unseen is refused.
    EXPECT_THROW(ItemDetails::fromJSON(JSON::parse(
                     R"({"fields":{},"history":[{"field":"a","value":"b","changedAt":1,"unseen":"yes"}]})")),
                 JSONCoding::Error);

    // Whether the password stays the same or changes, no revision in the saved history is left
    // unseen.
    for (const char* password : {"now", "changed"}) {
        const ItemDetails saved = ItemDetails({{"password", password}}, {}).recordingChanges(details, 5);
        EXPECT_TRUE(std::none_of(saved.history.begin(), saved.history.end(), [](const SecretRevision& r) {
            return r.unseen;
        })) << password;
    }
}

TEST(ItemDetails, RefusesMissingOrMistypedMembers) {
    // Each text lacks history, lacks fields, has fields as an array, has a non-string field value,
    // has a revision with only a field, or has a string changedAt.
    for (const char* text : {R"({"fields":{}})", R"({"history":[]})", R"({"fields":[],"history":[]})",
                             R"({"fields":{"a":1},"history":[]})", R"({"fields":{},"history":[{"field":"a"}]})",
                             R"({"fields":{},"history":[{"field":"a","value":"b","changedAt":"1"}]})"})
        EXPECT_THROW(ItemDetails::fromJSON(JSON::parse(text)), JSONCoding::Error) << text;
}

TEST(ItemDetails, KeysAndValuesCompareByCanonicalEquivalence) {
    ItemDetails a({{std::string("caf") + precomposedE, precomposedE}}, {});
    ItemDetails b({{std::string("caf") + decomposedE, decomposedE}}, {});
    EXPECT_EQ(a, b);
    // Lookup in fields also treats the decomposed key as the precomposed one.
    EXPECT_EQ(a.fields.count(std::string("caf") + decomposedE), 1u);
    EXPECT_NE(a, ItemDetails({{"cafe", precomposedE}}, {}));
    EXPECT_NE(a, ItemDetails(a.fields, {SecretRevision("password", "x", 0)}));
    // Revisions compare by equivalent value and by time rounded to milliseconds, so 0.0625 s
    // becomes 0.063.
    EXPECT_EQ(SecretRevision("password", precomposedE, 0.0625), SecretRevision("password", decomposedE, 0.063));
}

TEST(ItemDetails, RecordsOnlyChangedSecretFields) {
    ItemDetails previous({{"password", "old"}, {"notes", "a"}, {"totpSeed", "SEED"}, {"url", "https://x"}}, {});
    ItemDetails next({{"password", "new"}, {"notes", "b"}, {"url", "https://y"}}, {});
    // 10.0004 s rounds to 10.0 s, the time every new revision gets.
    ItemDetails result = next.recordingChanges(previous, 10.0004);

    EXPECT_EQ(result.fields, next.fields);
    ASSERT_EQ(result.history.size(), 2u);  // password changed, totpSeed removed; notes and url are never recorded
    std::map<std::string, std::string> recorded;
    for (const SecretRevision& revision : result.history) {
        recorded[revision.field] = revision.value;
        EXPECT_EQ(revision.changedAt, 10.0);
    }
    EXPECT_EQ(recorded, (std::map<std::string, std::string>{{"password", "old"}, {"totpSeed", "SEED"}}));
}

TEST(ItemDetails, RecordsNothingForEmptyNewOrEquivalentValues) {
    std::vector<SecretRevision> oldHistory{SecretRevision("secret", "s0", 1)};
    ItemDetails previous({{"password", ""}, {"apiKey", precomposedE}}, oldHistory);
    ItemDetails next({{"password", "now set"}, {"apiKey", decomposedE}, {"passphrase", "new"}},
                     {SecretRevision("ignored", "x", 2)});
    ItemDetails result = next.recordingChanges(previous, 5);
    // password was empty before, apiKey only changes spelling, and passphrase is new, so none of
    // them is recorded. The result carries previous's history forward.
    EXPECT_EQ(result.history, oldHistory);  // the new value's own history is not consulted
    EXPECT_EQ(result.fields, next.fields);
}

TEST(ItemDetails, RecordsAFieldSetToEmpty) {
    ItemDetails previous({{"privateKey", "KEY"}}, {});
    // Unlike a previously empty value, a value emptied now is recorded with the value it lost.
    ItemDetails result = ItemDetails({{"privateKey", ""}}, {}).recordingChanges(previous, 3);
    EXPECT_EQ(result.history, (std::vector<SecretRevision>{SecretRevision("privateKey", "KEY", 3)}));
}

TEST(ItemDetails, KeepsAtMostTenRevisionsNewestFirst) {
    auto historyOf = [](size_t count) {
        std::vector<SecretRevision> history;
        // Ten revisions whose times fall from 100 to 91, newest first.
        for (size_t i = 0; i < count; ++i) history.emplace_back("password", "p" + std::to_string(i), 100.0 - i);
        return history;
    };
    ItemDetails full({{"password", "current"}, {"secret", "s"}}, historyOf(10));

    // One changed secret pushes the oldest revision out: the new revision goes first, and the nine
    // newest old ones follow it.
    ItemDetails one = ItemDetails({{"password", "next"}, {"secret", "s"}}, {}).recordingChanges(full, 200);
    ASSERT_EQ(one.history.size(), ItemDetails::historyCap);
    EXPECT_EQ(one.history.front(), SecretRevision("password", "current", 200));
    EXPECT_EQ(std::vector<SecretRevision>(one.history.begin() + 1, one.history.end()),
              std::vector<SecretRevision>(full.history.begin(), full.history.begin() + 9));

    // Changing both password and secret adds two revisions at time 200, so the two oldest fall
    // out.
    ItemDetails two = ItemDetails({{"password", "next"}, {"secret", "t"}}, {}).recordingChanges(full, 200);
    ASSERT_EQ(two.history.size(), 10u);
    EXPECT_EQ(two.history[0].changedAt, 200);
    EXPECT_EQ(two.history[1].changedAt, 200);
    EXPECT_EQ(std::vector<SecretRevision>(two.history.begin() + 2, two.history.end()),
              std::vector<SecretRevision>(full.history.begin(), full.history.begin() + 8));

    ItemDetails longHistory(full.fields, historyOf(12));
    // With no field changed, a history of 12 revisions, already past historyCap, comes back whole.
    EXPECT_EQ(ItemDetails(full.fields, {}).recordingChanges(longHistory, 300).history, longHistory.history);
}
