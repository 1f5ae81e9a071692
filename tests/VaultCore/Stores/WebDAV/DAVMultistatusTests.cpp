#include <gtest/gtest.h>

#include "Support/SyncErrorPrinting.h"
#include "Sync/DAVMultistatus.h"
#include "Sync/SyncError.h"

namespace drovane {
namespace {

using Entry = DAVMultistatus::Entry;

std::vector<Entry> parse(const std::string& xml) { return DAVMultistatus::parse(asBytes(xml)); }

TEST(DAVMultistatus, ReadsApacheListing) {
    auto entries = parse(R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response xmlns:lp1="DAV:" xmlns:lp2="http://apache.org/dav/props/">
<D:href>/dav/items/</D:href>
<D:propstat><D:prop><lp1:resourcetype><D:collection/></lp1:resourcetype>
<lp1:getetag>"1000-66270888e4074"</lp1:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
</D:response>
<D:response xmlns:lp1="DAV:">
<D:href>/dav/items/a%20b.vitem</D:href>
<D:propstat><D:prop><lp1:resourcetype/>
<lp1:getetag>
   W/"5-66270888e4074"
</lp1:getetag></D:prop></D:propstat>
</D:response>
</D:multistatus>)");
    std::vector<Entry> expected{{"/dav/items/", "\"1000-66270888e4074\"", true},
                                {"/dav/items/a%20b.vitem", "W/\"5-66270888e4074\"", false}};
    EXPECT_EQ(entries, expected);
}

TEST(DAVMultistatus, MatchesByNamespaceNotByPrefix) {
    const std::string bodies[] = {
        R"(<x:multistatus xmlns:x="DAV:"><x:response><x:href>/a</x:href><x:propstat><x:prop>)"
        R"(<x:getetag>"e"</x:getetag><x:resourcetype/></x:prop></x:propstat></x:response></x:multistatus>)",
        R"(<multistatus xmlns="DAV:"><response><href>/a</href><propstat><prop>)"
        R"(<getetag>"e"</getetag></prop></propstat></response></multistatus>)",
        // Elements of other namespaces, even with DAV names, are ignored; "d" bound elsewhere does not count.
        R"(<d:multistatus xmlns:d="DAV:" xmlns:o="urn:other"><d:response><d:href>/a</d:href>)"
        R"(<o:href>/other</o:href><o:collection/><d:propstat><d:prop><d:getetag>"e"</d:getetag>)"
        R"(<o:getetag>"other"</o:getetag></d:prop></d:propstat></d:response>)"
        R"(<d:response xmlns:d="urn:not-dav"><d:href>/b</d:href></d:response></d:multistatus>)",
    };
    for (const std::string& body : bodies) {
        std::vector<Entry> expected{{"/a", "\"e\"", false}};
        EXPECT_EQ(parse(body), expected) << body;
    }
}

TEST(DAVMultistatus, FirstHrefWinsEmptyETagIsKeptAndMissingETagIsAbsent) {
    auto entries = parse(R"(<d:multistatus xmlns:d="DAV:">)"
                         R"(<d:response><d:href>/first</d:href><d:href>/second</d:href><d:getetag>  </d:getetag>)"
                         R"(</d:response><d:response><d:href>/none</d:href></d:response></d:multistatus>)");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].href, "/first");
    EXPECT_EQ(entries[0].etag, "");
    EXPECT_EQ(entries[1].etag, std::nullopt);
}

TEST(DAVMultistatus, RefusesWhatIsNotWellFormed) {
    for (const std::string& body : {std::string(), std::string("<d:multistatus xmlns:d=\"DAV:\"><d:response>"),
                                    std::string("not xml at all"), std::string("<a></b>")}) {
        try {
            parse(body);
            ADD_FAILURE() << body;
        } catch (const SyncError& e) {
            EXPECT_EQ(e, SyncError::remote(207, "the server's listing is not valid XML"));
        }
    }
}

TEST(DAVMultistatus, NeitherEntitiesNorDeepNestingReachBeyondTheBody) {
    auto entries = parse(R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
                         R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/a&amp;b</d:href>)"
                         R"(<d:getetag>&x;</d:getetag></d:response></d:multistatus>)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].href, "/a&b");
    EXPECT_EQ(entries[0].etag.value_or("").find("root"), std::string::npos);

    std::string deep = "<d:multistatus xmlns:d=\"DAV:\">";
    for (int i = 0; i < 200000; ++i) deep += "<x>";
    for (int i = 0; i < 200000; ++i) deep += "</x>";
    deep += "</d:multistatus>";
    EXPECT_TRUE(parse(deep).empty());
}

// A reply a server may send to stall sync: every nested element declares a prefix of its own, while the elements
// use a prefix bound at the bottom of all those declarations. Looking a prefix up through every binding in scope
// made the time grow with the square of the depth (seconds here, hours within the transport's 64 MiB cap).
TEST(DAVMultistatus, ResolvesNamespacesInTimeLinearInTheReply) {
    const int depth = 100'000;
    std::string body = "<d:multistatus xmlns:d=\"DAV:\">";
    for (int i = 0; i < depth; ++i) body += "<d:x xmlns:p" + std::to_string(i) + "=\"urn:p\">";
    body += "<d:response><d:href>/deep</d:href><d:getetag>\"e\"</d:getetag></d:response>";
    for (int i = 0; i < depth; ++i) body += "</d:x>";
    body += "</d:multistatus>";
    EXPECT_EQ(parse(body), (std::vector<Entry>{{"/deep", "\"e\"", false}}));
}

// Nested ends with no element start between them all read the same text; copying it out at each end made the time
// grow with the square of the nesting.
TEST(DAVMultistatus, ReadsTextThatManyEndsShareOnce) {
    const int depth = 200'000;
    const std::string etag = "\"" + std::string(100'000, 'e') + "\"";
    std::string body = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:href>";
    for (int i = 0; i < depth; ++i) body += "<d:getetag><d:href>";
    body += " " + etag + " ";
    for (int i = 0; i < depth; ++i) body += "</d:href></d:getetag>";
    body += "</d:response></d:multistatus>";
    EXPECT_EQ(parse(body), (std::vector<Entry>{{"/a", etag, false}}));
}

TEST(DAVMultistatus, TextAfterAnInnerElementJoinsTheTextBeforeItsEnd) {
    auto entries = parse(R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/a</d:href><d:getetag> "x"<o/>"y" )"
                         R"(</d:getetag><d:getetag><d:href>"z"</d:href>" </d:getetag></d:response></d:multistatus>)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].href, "/a");
    EXPECT_EQ(entries[0].etag, "\"z\"\"");  // the last getetag: text since the last element start, trimmed
}

}  // namespace
}  // namespace drovane
