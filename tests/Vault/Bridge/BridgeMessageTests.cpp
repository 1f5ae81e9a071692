// The bridge's wire records: what decodes as a request, and the exact shape of what replies encode to.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "Bridge/BridgeRequest.h"
#include "Bridge/BridgeResponse.h"
#include "Browser/NativeMessageFraming.h"
#include "Model/JSONCoding.h"
#include "StatusReply.h"

namespace drovane {
namespace {

using JSON = nlohmann::json;

// Wraps the text as bytes for the real decoder, so an empty result means the decoder refused the
// text.
std::optional<BridgeRequest> decode(std::string_view text) { return BridgeRequest::decode(asBytes(text)); }

// Turns a reply into parsed JSON and checks its wire form on the way. A reply that fails to encode
// is reported and comes back as JSON null, so the caller's comparison fails as well. Because
// nlohmann's default object keeps its keys sorted, the compact-text check holds only if the
// encoder writes no whitespace, puts members in that sorted order and prints numbers as dump()
// does.
JSON encoded(const BridgeResponse& response) {
    auto bytes = response.encode();
    if (!bytes) {
        ADD_FAILURE() << "the response did not encode";
        return nullptr;
    }
    const std::string text = toString(*bytes);
    JSON json = JSON::parse(text);
    EXPECT_EQ(json.dump(), text) << "not compact";
    return json;
}

// Walks the whole tree to find a null at any depth. is_structured() is true for both arrays and
// objects, and iterating an object visits its values rather than its keys. For example,
// {"a":[1,{"b":null}]} returns true from the inner object.
bool holdsNull(const JSON& json) {
    if (json.is_null()) return true;
    if (json.is_structured())
        for (const JSON& element : json)
            if (holdsNull(element)) return true;
    return false;
}

using test::statusReply;

// Each case pairs a raw request text with whether it should decode. A case is a single-member
// variation of a valid request, so a failure points to one rule.
TEST(BridgeRequestTest, DecodesOnlyWellTypedObjects) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // The rows that differ only in the id pin the signed 64-bit edge from both sides:
    // 9223372036854775807 decodes, while 9223372036854775808 and the same value written as a
    // double do not.
    const Case cases[] = {
        {R"({"id":7,"type":"status","origin":"chrome-extension://apmmkddingccbhegakbgcpmclfokodfj/"})", true},
        {R"({"id":7,"type":"status"})", true},  // no origin: the handler refuses it, decoding does not
        // "id": a whole number within signed 64 bits, required
        {R"({"type":"status"})", false},
        {R"({"id":"7","type":"status"})", false},
        {R"({"id":7.5,"type":"status"})", false},
        {R"({"id":null,"type":"status"})", false},
        {R"({"id":true,"type":"status"})", false},
        {R"({"id":7.0,"type":"status"})", true},
        {R"({"id":1e3,"type":"status"})", true},
        {R"({"id":9223372036854775807,"type":"status"})", true},
        {R"({"id":-9223372036854775808,"type":"status"})", true},
        {R"({"id":9223372036854775808,"type":"status"})", false},
        {R"({"id":9223372036854775807.0,"type":"status"})", false},  // 2^63 as a double
        {R"({"id":1e400,"type":"status"})", false},
        // "type": a string, required, judged by the handler
        {R"({"id":7})", false},
        {R"({"id":7,"type":7})", false},
        {R"({"id":7,"type":null})", false},
        {R"({"id":7,"type":["status"]})", false},
        {R"({"id":7,"type":""})", true},
        // names match exactly
        {R"({"ID":7,"type":"status"})", false},
        {R"({"id":7,"Type":"status"})", false},
        // other members: absent or null is empty; present means well typed, whatever the type reads
        {R"({"id":1,"type":"status","extra":true})", true},
        {R"({"id":1,"type":"status","limit":null})", true},
        {R"({"id":1,"type":"status","limit":-4})", true},
        {R"({"id":1,"type":"status","limit":"8"})", false},
        {R"({"id":1,"type":"status","limit":2.5})", false},
        {R"({"id":1,"type":"status","itemID":"abc"})", false},
        {R"({"id":1,"type":"status","itemID":"0f8fad5b-d9cb-469f-a165-70867728950e"})", true},
        {R"({"id":1,"type":"status","itemID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", true},
        {R"({"id":1,"type":"status","itemID":"0f8fad5bd9cb469fa16570867728950e"})", false},
        {R"({"id":1,"type":"status","itemID":"{0f8fad5b-d9cb-469f-a165-70867728950e}"})", false},
        {R"({"id":1,"type":"status","itemID":12})", false},
        {R"({"id":1,"type":"status","url":""})", true},
        {R"({"id":1,"type":"status","url":{}})", false},
        {R"({"id":1,"type":"status","origin":5})", false},
        {R"({"id":1,"type":"status","origin":null})", true},
        // one JSON object, nothing else
        {"", false},
        {"[1]", false},
        {"null", false},
        {R"("status")", false},
        {R"({"id":1,"type":"status"} {})", false},
        {R"({"id":1,"type":"status")", false},
        {"{\"id\":1,\"type\":\"st\xFF\"}", false},  // not UTF-8
        {R"(/* note */ {"id":1,"type":"status"})", false},
    };
    // The JSON text is printed on failure, since the table has no other label for its rows.
    for (const Case& c : cases) EXPECT_EQ(decode(c.json).has_value(), c.decodes) << c.json;
}

// The request is rebuilt for every member, so only one member is mistyped at a time. A number in
// any of these text members must refuse the whole request, and the same request with a string
// there must decode.
TEST(BridgeRequestTest, EveryTextMemberMustBeAString) {
    for (const char* member : {"origin", "url", "username", "password", "title", "query", "field", "target"}) {
        JSON request{{"id", 1}, {"type", "status"}};
        request[member] = 1;
        EXPECT_FALSE(BridgeRequest::decode(asBytes(request.dump()))) << member;
        request[member] = "text";
        auto decoded = BridgeRequest::decode(asBytes(request.dump()));
        ASSERT_TRUE(decoded) << member;
    }
}

// Deeply nested members inside a request: up to the parser's bound they are ignored like any unknown member, past
// it the frame is refused. The deepest fit in one frame (about 500,000 levels) and must not crash the decoder.
TEST(BridgeRequestTest, RefusesMembersNestedPastTheBound) {
    // The head carries a password so that an accepted request can also show that the members
    // beside the nested one are still read.
    const std::string head = R"({"id":7,"type":"status","password":"hunter2","extra":)";
    auto nested = [&](size_t depth) { return head + std::string(depth, '[') + std::string(depth, ']') + "}"; };
    // Each level costs one '[' and one ']', and the text adds the head and a closing brace. The
    // head is 53 characters, so depth d gives 2d+54 characters. The frame budget minus 54, halved,
    // is therefore the deepest nesting whose text still fits.
    const size_t deepestInOneFrame = (NativeMessageFraming::maxLength - head.size() - 1) / 2;
    struct Case {
        size_t depth;
        bool decodes;
    };
    // The first two cases meet at the parser's bound and fix it exactly. The last two check that
    // much deeper input is refused rather than overflowing the decoder.
    for (const Case& c : {Case{JSONCoding::maxNestingDepth - 1, true}, Case{JSONCoding::maxNestingDepth, false},
                          Case{60'000, false}, Case{deepestInOneFrame, false}}) {
        const std::string text = nested(c.depth);
        // Every text has to fit in one frame, so a refusal here comes from depth and not from
        // size.
        ASSERT_LE(text.size(), NativeMessageFraming::maxLength);
        auto request = decode(text);
        EXPECT_EQ(request.has_value(), c.decodes) << c.depth;
        // This applies only where decoding succeeded: the ignored nested member must not disturb
        // the password read before it.
        if (request) EXPECT_EQ(request->password, "hunter2");
    }
}

TEST(BridgeRequestTest, CarriesEveryMemberAsSent) {
    auto request = decode(R"({"id":-12,"type":"save","origin":"drovane@qorvanti","url":"https://example.com/a",
        "itemID":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"ann","password":"p\u00e4ss","title":"",
        "query":"  mail ","field":"totp","target":"settings:sync","limit":25,"unknown":{"nested":[1,2]}})");
    ASSERT_TRUE(request);
    BridgeRequest expected;
    expected.id = -12;
    expected.type = "save";
    expected.origin = "drovane@qorvanti";
    expected.url = "https://example.com/a";
    // The uuid is parsed here from upper case while the request uses lower case, so equality shows
    // that letter case does not matter.
    expected.itemID = UUID::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    expected.username = "ann";
    expected.password = "p\xC3\xA4ss";
    expected.title = "";
    expected.query = "  mail ";
    expected.field = "totp";
    expected.target = "settings:sync";
    expected.limit = 25;
    EXPECT_EQ(*request, expected);

    // A null url decodes equal to a request with only id and type set, so null counts as absent.
    auto bare = decode(R"({"id":3,"type":"hello","url":null})");
    ASSERT_TRUE(bare);
    BridgeRequest empty;
    empty.id = 3;
    empty.type = "hello";
    EXPECT_EQ(*bare, empty);
}

// badRequest() answers a frame that never decoded, so it has no request id and writes 0.
TEST(BridgeResponseTest, ErrorReplyHasExactlyThreeMembers) {
    EXPECT_EQ(encoded(BridgeResponse::failure(3, "unknown_type")),
              (JSON{{"id", 3}, {"ok", false}, {"error", "unknown_type"}}));
    EXPECT_EQ(encoded(BridgeResponse::badRequest()), (JSON{{"id", 0}, {"ok", false}, {"error", "bad_request"}}));
}

// A locked reply has no item counts: info holds only the workspace's look and a sync state with no
// further detail.
TEST(BridgeResponseTest, LockedStatusReplyLeavesOutTheCounts) {
    const JSON expected = {{"id", 9},
                           {"ok", true},
                           {"locked", true},
                           {"version", "1"},
                           {"info",
                            {{"workspace", "Personal"},
                             {"workspaceIcon", "layers"},
                             {"workspaceColor", "blue"},
                             {"sync", {{"state", "off"}}}}}};
    EXPECT_EQ(encoded(statusReply(9, true)), expected);
}

// The counts and lists are set explicitly to zero and empty. They must be written rather than
// dropped, and none of them may be written as null.
TEST(BridgeResponseTest, OpenStatusReplyWritesZeroCountsAndEmptyLists) {
    BridgeResponse response = statusReply(1, false);
    response.info->items = 4;
    response.info->rotate = 0;
    response.info->rotateTitles = std::vector<std::string>{};
    response.info->localOnly = 0;
    // The sync fields go in order: state, backend, last time and error.
    response.info->sync = {"error", "GitHub: ann/vault", 1700000000.25, "offline"};
    response.items = std::vector<BridgeItem>{};
    const JSON json = encoded(response);
    EXPECT_EQ(json["info"]["rotate"], 0);
    EXPECT_EQ(json["info"]["rotateTitles"], JSON::array());
    EXPECT_EQ(json["info"]["localOnly"], 0);
    EXPECT_EQ(json["items"], JSON::array());
    EXPECT_EQ(
        json["info"]["sync"],
        (JSON{{"state", "error"}, {"backend", "GitHub: ann/vault"}, {"last", 1700000000.25}, {"error", "offline"}}));
    // This checks the whole tree, so a null anywhere, not only in the members checked above, fails
    // the test.
    EXPECT_FALSE(holdsNull(json));
}

// The bare item differs only in cleared optional members. Those members vanish from its JSON,
// while favorite is written even when it is false.
TEST(BridgeResponseTest, ItemsAndCredentialsLeaveOutWhatIsAbsent) {
    BridgeItem full;
    full.id = *UUID::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    full.title = "Mail";
    full.username = "ann";
    full.host = "mail.example.com";
    full.type = "login";
    full.favorite = true;
    full.category = "Work";
    BridgeItem bare = full;
    bare.username.reset();
    bare.host.reset();
    bare.category.reset();
    bare.favorite = false;

    BridgeResponse response;
    response.id = 2;
    response.ok = true;
    response.items = std::vector<BridgeItem>{full, bare};
    // The credential's empty members must be left out, so only the password is written.
    response.credential = BridgeCredential{std::nullopt, "s3cret/ä", std::nullopt};
    response.code = "123456";
    response.remaining = 13;
    const JSON json = encoded(response);
    EXPECT_EQ(json["items"][0], (JSON{{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                      {"title", "Mail"},
                                      {"username", "ann"},
                                      {"host", "mail.example.com"},
                                      {"type", "login"},
                                      {"favorite", true},
                                      {"category", "Work"}}));
    EXPECT_EQ(json["items"][1], (JSON{{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                      {"title", "Mail"},
                                      {"type", "login"},
                                      {"favorite", false}}));
    EXPECT_EQ(json["credential"], (JSON{{"password", "s3cret/ä"}}));
    EXPECT_EQ(json["code"], "123456");
    EXPECT_EQ(json["remaining"], 13);
    EXPECT_FALSE(json.contains("password")) << "no reply carries a bare password";

    // Filling an empty credential member must add exactly that member and nothing else.
    response.credential->totp = "654321";
    EXPECT_EQ(encoded(response)["credential"], (JSON{{"password", "s3cret/ä"}, {"totp", "654321"}}));
}

TEST(BridgeResponseTest, RefusesWhatJSONCannotCarry) {
    // A lone 0xC3 lead byte is not valid UTF-8, so the encoder must refuse it rather than write it
    // out.
    BridgeResponse badText = BridgeResponse::failure(1, "bad\xC3");
    EXPECT_FALSE(badText.encode());

    BridgeResponse badTime = statusReply(1, true);
    badTime.info->sync = {"idle", "Folder: v", std::numeric_limits<double>::infinity(), std::nullopt};
    EXPECT_FALSE(badTime.encode()) << "the writer would put null there";
}

// The first URL has no host that can be read, so the item's host comes from the second URL,
// lowercased. The category is not part of the overview and is passed in separately.
TEST(BridgeItemTest, CopiesTheOverviewAndItsFirstHost) {
    const UUID id = UUID::random();
    const ItemOverview login(id, ItemType::login, "Bank", "ann", {"no host here ::", "https://Login.Bank.example/x"},
                             {}, {}, std::nullopt, true, 0, 0);
    const BridgeItem item(login, "Money");
    EXPECT_EQ(item.id, id);
    EXPECT_EQ(item.title, "Bank");
    EXPECT_EQ(item.username, "ann");
    EXPECT_EQ(item.host, "login.bank.example");
    EXPECT_EQ(item.type, "login");
    EXPECT_TRUE(item.favorite);
    EXPECT_EQ(item.category, "Money");

    // An API key with no username, no URLs and no category leaves all three optional members
    // empty. Its type is written as "apiKey".
    const ItemOverview key(id, ItemType::apiKey, "Key", std::nullopt, {}, {}, {}, std::nullopt, false, 0, 0);
    const BridgeItem bare(key, std::nullopt);
    EXPECT_EQ(bare.type, "apiKey");
    EXPECT_FALSE(bare.username);
    EXPECT_FALSE(bare.host);
    EXPECT_FALSE(bare.category);
}

}  // namespace
}  // namespace drovane
