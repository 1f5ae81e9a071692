#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Sync/S3Store.h"
#include "Sync/SigV4.h"

using namespace drovane;
using namespace drovane::test;

namespace {

Timestamp utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    return static_cast<Timestamp>(timegm(&moment));
}

SigV4::Credentials credentials(const std::string& accessKey, const std::string& secretKey) {
    return {accessKey, SecureBytes(asBytes(secretKey))};
}

const std::string emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Sets TZ for the lifetime of the object, so that a result cannot depend on the machine's time zone.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(SigV4, TimeStampIsUTCWithASCIIDigitsWhateverTheTimeZone) {
    TimeZone zone("Pacific/Kiritimati");  // UTC+14: local time is already the next day
    EXPECT_EQ(SigV4::amzDate(utc(2027, 1, 2, 3, 4, 5)), "20270102T030405Z");
    EXPECT_EQ(SigV4::amzDate(utc(2027, 1, 2, 3, 4, 5) + 0.999), "20270102T030405Z");
    EXPECT_EQ(SigV4::amzDate(utc(1999, 12, 31, 23, 59, 59)), "19991231T235959Z");
    EXPECT_EQ(SigV4::amzDate(-0.5), "19691231T235959Z");

    auto added =
        SigV4::sign("GET", "https://h/b", {}, emptyHash, utc(2027, 1, 2, 3, 4, 5), "r", "s3", credentials("AK", "SK"));
    EXPECT_EQ(added.at("x-amz-date"), "20270102T030405Z");
    EXPECT_NE(added.at("Authorization").find("Credential=AK/20270102/r/s3/aws4_request,"), std::string::npos);
}

TEST(SigV4, Sha256HexIsLowerCase) {
    EXPECT_EQ(SigV4::sha256Hex({}), emptyHash);
    EXPECT_EQ(SigV4::sha256Hex(asBytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SigV4, HostValueDropsOnlyTheSchemesDefaultPort) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://127.0.0.1/b", "127.0.0.1"},           {"https://127.0.0.1:443/b", "127.0.0.1"},
        {"http://localhost:9000/b", "localhost:9000"},  {"https://localhost:80/b", "localhost:80"},
        {"http://localhost:80/b", "localhost"},         {"http://[::1]:8080/b", "[::1]:8080"},
        {"https://S3.Example.COM/b", "s3.example.com"}, {"not a url", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(SigV4::hostHeader(url), host) << url;
}

TEST(SigV4, PathIsEncodedExactlyOnce) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://h/bucket/a%20b.vitem", "/bucket/a%20b.vitem"},
        {"https://h/bucket/a%7Eb", "/bucket/a~b"},
        {"https://h/bucket/a!b", "/bucket/a%21b"},
        {"https://h/bucket/a%21b", "/bucket/a%21b"},
        {"https://h/bucket//a/", "/bucket//a/"},
        {"https://h/bucket/%C3%A9", "/bucket/%C3%A9"},
        {"https://h/bucket/%2Fslash", "/bucket//slash"},
        {"https://h/bucket/100%25", "/bucket/100%25"},
        {"https://h/bucket/bad%zz", "/bucket/bad%25zz"},  // a malformed escape keeps the encoded form
        {"https://h", "/"},
        {"https://h/", "/"},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(SigV4::canonicalURI(url), path) << url;
}

TEST(SigV4, QueryIsSortedAndEncodedWithSlashes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://h/b?prefix=vault%2Fitems%2F&list-type=2", "list-type=2&prefix=vault%2Fitems%2F"},
        {"https://h/b?prefix=vault/items/&list-type=2", "list-type=2&prefix=vault%2Fitems%2F"},
        {"https://h/b?b=2&a=1&a=0", "a=0&a=1&b=2"},
        {"https://h/b?flag", "flag="},
        {"https://h/b?&&a=1", "a=1"},
        {"https://h/b?a=x+y", "a=x%2By"},
        {"https://h/b?a=%7E~%20", "a=~~%20"},
        {"https://h/b?t=a=b", "t=a%3Db"},
        {"https://h/b", ""},
    };
    for (const auto& [url, query] : cases) EXPECT_EQ(SigV4::canonicalQuery(url), query) << url;
}

TEST(SigV4, CanonicalRequestSignsCallerHeadersInNameOrderWithBlanksCollapsed) {
    std::map<std::string, std::string> headers{{"host", "h"},
                                               {"x-amz-content-sha256", emptyHash},
                                               {"x-amz-date", "20270102T030405Z"},
                                               {"If-Match", " \"abc  def\t\tg \t h\ti\"\t"}};
    auto request = SigV4::canonicalRequest("PUT", "https://h/b/k?z=1&a=2", headers, emptyHash);
    EXPECT_EQ(request.signedHeaders, "host;if-match;x-amz-content-sha256;x-amz-date");
    EXPECT_EQ(linesOf(request.text), (std::vector<std::string>{
                                         "PUT",
                                         "/b/k",
                                         "a=2&z=1",
                                         "host:h",
                                         "if-match:\"abc def g h i\"",  // trimmed, each inner run one blank
                                         "x-amz-content-sha256:" + emptyHash,
                                         "x-amz-date:20270102T030405Z",
                                         "",
                                         "host;if-match;x-amz-content-sha256;x-amz-date",
                                         emptyHash,
                                     }));
    EXPECT_NE(request.text.back(), '\n');
}

TEST(SigV4, ConditionalHeaderComesSecondAfterHost) {
    for (const char* name : {"If-Match", "If-None-Match"}) {
        auto added = SigV4::sign("PUT", "http://localhost:9000/b/k", {{name, "*"}}, emptyHash, 0, "us-east-1", "s3",
                                 credentials("AK", "SK"));
        std::string expected = std::string("SignedHeaders=host;") + (name[3] == 'M' ? "if-match" : "if-none-match") +
                               ";x-amz-content-sha256;x-amz-date,";
        EXPECT_NE(added.at("Authorization").find(expected), std::string::npos) << added.at("Authorization");
    }
}

TEST(SigV4, ReturnsExactlyTheThreeHeadersAndIsDeterministic) {
    auto creds = credentials("AK", "SK");
    auto first = SigV4::sign("GET", "https://h/b/k", {}, emptyHash, 1000, "us-east-1", "s3", creds);
    auto again = SigV4::sign("GET", "https://h/b/k", {}, emptyHash, 1000, "us-east-1", "s3", creds);
    auto later = SigV4::sign("GET", "https://h/b/k", {}, emptyHash, 1001, "us-east-1", "s3", creds);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first.at("x-amz-content-sha256"), emptyHash);
    EXPECT_NE(later.at("x-amz-date"), first.at("x-amz-date"));
    EXPECT_NE(later.at("Authorization").substr(later.at("Authorization").size() - 64),
              first.at("Authorization").substr(first.at("Authorization").size() - 64));
    EXPECT_EQ(first.at("Authorization").find("SK"), std::string::npos);
}

// The worked examples of Amazon's S3 documentation for header signing.
TEST(SigV4, MatchesTheDocumentedS3Examples) {
    auto creds = credentials("AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
    const Timestamp date = utc(2013, 5, 24, 0, 0, 0);
    const std::string scope = "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, ";

    auto getObject = SigV4::sign("GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}},
                                 emptyHash, date, "us-east-1", "s3", creds);
    EXPECT_EQ(getObject.at("Authorization"),
              scope +
                  "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
                  "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

    const std::string body = "Welcome to Amazon S3.";
    auto putObject =
        SigV4::sign("PUT", "https://examplebucket.s3.amazonaws.com/test$file.text",
                    {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
                    SigV4::sha256Hex(asBytes(body)), date, "us-east-1", "s3", creds);
    EXPECT_EQ(putObject.at("Authorization"),
              scope +
                  "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
                  "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");

    auto listObjects = SigV4::sign("GET", "https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J", {}, emptyHash,
                                   date, "us-east-1", "s3", creds);
    EXPECT_EQ(listObjects.at("Authorization"),
              scope +
                  "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                  "Signature=34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
}

// botocore (Debian's python3-botocore) signs the same requests as the store sends them and must come to the same
// Authorization header.
TEST(SigV4, AgreesWithBotocoreOnTheStoresRequests) {
    struct Case {
        std::string endpoint, method, key;
        S3Store::Query query;
        std::map<std::string, std::string> headers;
        std::string body;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:9000", "GET", "vault/items/a b.vitem", {}, {}, ""},
        {"https://s3.example.com", "PUT", "vault/items/tilde~and!bang", {}, {{"If-None-Match", "*"}}, "data"},
        {"https://s3.example.com:443/base/", "PUT", "items//double//slash/", {}, {{"If-Match", "\"0a1b\""}}, "x"},
        {"http://localhost:80", "DELETE", "vault/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.vitem", {}, {}, ""},
        {"https://s3.example.com", "GET", "sym/()'*$&+,;=:@%#?[]", {}, {}, ""},
        {"http://[::1]:8080", "GET", "", {{"list-type", "2"}, {"prefix", "vault/items/"}}, {}, ""},
        {"https://s3.example.com:8443",
         "GET",
         "",
         {{"list-type", "2"}, {"prefix", "a b/~!/"}, {"continuation-token", "1/x+y==&z"}},
         {},
         ""},
        {"https://s3.example.com", "GET", "", {{"list-type", "2"}, {"max-keys", "1"}}, {}, ""},
        // Runs of blanks and tabs inside a value are signed as one blank.
        {"https://s3.example.com", "PUT", "k", {}, {{"If-Match", "\"a  b\t\tc \t d\te\""}}, "x"},
        {"https://s3.example.com", "GET", "k", {}, {{"Range", "  bytes=0-9\t"}, {"X-Amz-Meta-Note", "one   two"}}, ""},
    };
    const Timestamp date = utc(2026, 12, 12, 14, 30, 1);
    const std::string accessKey = "AKIDEXAMPLE", secretKey = "wJalr/XUtn+FEMI=K7MDENG";

    nlohmann::json requests = nlohmann::json::array();
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        S3Store store(S3Config(c.endpoint, "eu-west-3", "my-bucket", "", accessKey), secretKey);
        const std::string url = store.requestURL(c.key, c.query);
        ours.push_back(SigV4::sign(c.method, url, c.headers, SigV4::sha256Hex(asBytes(c.body)), date, "eu-west-3", "s3",
                                   credentials(accessKey, secretKey))
                           .at("Authorization"));
        requests.push_back({{"method", c.method},
                            {"url", url},
                            {"headers", c.headers},
                            {"body", base64Encode(asBytes(c.body))},
                            {"timestamp", SigV4::amzDate(date)},
                            {"region", "eu-west-3"},
                            {"accessKey", accessKey},
                            {"secretKey", secretKey}});
    }

    TempDir folder;
    std::ofstream(folder / "requests.json") << requests.dump();
    ProgramResult signer =
        runProgram({"/usr/bin/python3", std::string(DROVANE_TEST_SOURCE_DIR) + "/VaultCore/Stores/S3/botocore_sign.py",
                    (folder / "requests.json").string()});
    ASSERT_EQ(signer.exitStatus, 0) << signer.output;
    auto theirs = nlohmann::json::parse(signer.output).get<std::vector<std::string>>();
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << cases[i].method << " " << requests[i]["url"];
}
