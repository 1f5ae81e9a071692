/*
 * Checks how S3ListParser reads one ListBucketResult page: which Key and ETag pairs become
 * entries, how character references and CDATA are decoded, when the truncation flag and
 * continuation token are set, and how it meets malformed XML, external entities and very deep
 * nesting.
 */
#include <gtest/gtest.h>

#include "Sync/S3ListParser.h"
#include "Sync/SyncError.h"

using namespace drovane;
using Page = S3ListParser::Page;

namespace {

Page parse(const std::string& xml) { return S3ListParser::parse(asBytes(xml)); }

// head and tail wrap each test body in the ListBucketResult root with the S3 namespace, as a
// bucket listing arrives.
const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)";
const std::string tail = "</ListBucketResult>";

}  // namespace

TEST(S3ListParser, ReadsEntriesTruncationAndTokenWithQuotesDecoded) {
    Page page = parse(head +
                      "<Name>b</Name><Prefix>vault/</Prefix><KeyCount>2</KeyCount>"
                      "<IsTruncated>true</IsTruncated>"
                      "<Contents><Key>vault/a</Key><LastModified>x</LastModified>"
                      "<ETag>&quot;e1&quot;</ETag><Size>1</Size></Contents>"
                      "<Contents><ETag>&#34;e2&#34;</ETag><Key>vault/b &amp; c</Key></Contents>"
                      "<NextContinuationToken>tok/+=</NextContinuationToken>" +
                      tail);
    // Named and numeric character references both decode to a quote, the order of Key and ETag
    // inside Contents does not matter, other children such as Size are ignored, and the token
    // keeps its slash, plus and equals sign unchanged.
    EXPECT_EQ(page, (Page{{{"vault/a", "\"e1\""}, {"vault/b & c", "\"e2\""}}, true, "tok/+="}));
}

TEST(S3ListParser, TakesTextsVerbatimAndOnlyFromContents) {
    Page page = parse(head +
                      "<Contents><Key> spaced key </Key><ETag>\n\"e\"\n</ETag></Contents>"
                      "<Contents><Key><![CDATA[a<b]]>c</Key><ETag></ETag></Contents>"
                      "<Contents><Size>3</Size><ETag>\"no key\"</ETag></Contents>"
                      "<Contents><Key>no etag</Key></Contents>"
                      "<CommonPrefixes><Prefix>p/</Prefix><Key>not an entry</Key></CommonPrefixes>"
                      "<Key>outside</Key><IsTruncated>True</IsTruncated>" +
                      tail);
    // Whitespace is kept, CDATA text joins the text after it, an entry without a Key is dropped
    // while one without an ETag gets an empty tag, and a Key under CommonPrefixes or straight
    // under the root is not an entry.
    EXPECT_EQ(page.objects, (std::vector<std::pair<std::string, std::string>>{
                                {" spaced key ", "\n\"e\"\n"}, {"a<bc", ""}, {"no etag", ""}}));
    EXPECT_FALSE(page.truncated) << "only the exact text true counts";
    // Without a NextContinuationToken element there is no token.
    EXPECT_EQ(page.nextToken, std::nullopt);
}

TEST(S3ListParser, EmptyListingIsAnEmptyPage) {
    // An explicit false flag and a self-closed root both give the default page: no objects, not
    // truncated, no token.
    EXPECT_EQ(parse(head + "<IsTruncated>false</IsTruncated>" + tail), Page{});
    EXPECT_EQ(parse("<ListBucketResult/>"), Page{});
}

TEST(S3ListParser, RefusesWhatIsNotWellFormedXML) {
    // Empty text, plain text, a mismatched end tag and an unclosed element are each refused with
    // the same remote error carrying status 200.
    for (const std::string& text :
         {std::string(), std::string("not xml"), head + "<Contents><Key>a</Contents>" + tail, head + "<Contents>"}) {
        try {
            parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const SyncError& e) {
            EXPECT_EQ(e, SyncError::remote(200, "the bucket listing is not valid XML")) << text;
        }
    }
}

TEST(S3ListParser, NeverLoadsExternalEntitiesAndSurvivesDeepNesting) {
    // The entity names a local file; the parser must not read it, so the key can never hold that
    // file's text.
    Page page = parse(R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
                      "<ListBucketResult><Contents><Key>k&x;</Key><ETag>e</ETag></Contents></ListBucketResult>");
    ASSERT_EQ(page.objects.size(), 1u);
    EXPECT_EQ(page.objects[0].first.find("root:"), std::string::npos);

    std::string deep;
    // 200,000 nested elements, none of them entries, must parse to an empty page instead of
    // exhausting the stack.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    EXPECT_EQ(parse(deep), Page{});
}
