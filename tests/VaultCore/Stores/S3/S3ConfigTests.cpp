/*
 * Checks that S3Config trims the form fields it is built from, gives a blank region a default,
 * reduces the prefix to one trailing slash, and round-trips through JSON with five required string
 * keys that decoding takes without normalising them.
 */
#include <gtest/gtest.h>

#include "Sync/S3Config.h"

using namespace drovane;

TEST(S3Config, InitialiserNormalisesTheFormFields) {
    // Leading and trailing spaces and the newline are trimmed from every field, a region left
    // blank after trimming becomes us-east-1, and the prefix loses its leading slash while keeping
    // one trailing slash.
    S3Config config(" https://s3.example.com\n", "  ", " b ", " /vault/ ", " AK ");
    EXPECT_EQ(config.endpoint, "https://s3.example.com");
    EXPECT_EQ(config.region, "us-east-1");
    EXPECT_EQ(config.bucket, "b");
    EXPECT_EQ(config.prefix, "vault/");
    EXPECT_EQ(config.accessKeyID, "AK");
    // The tab before the region and the two escaped bytes after it are trimmed too, so trimming
    // covers more than plain spaces.
    EXPECT_EQ(S3Config("e", "\teu-west-1\xc2\xa0", "b", "a/b", "k").region, "eu-west-1");
}

TEST(S3Config, PrefixGetsExactlyOneTrailingSlash) {
    // Leading slashes are dropped and a run of trailing slashes becomes one; a prefix that is all
    // slashes or blank becomes empty, not a lone slash; spaces around the prefix are trimmed, but
    // tabs are kept and get the slash after them.
    const std::vector<std::pair<std::string, std::string>> cases{{"a/b", "a/b/"}, {"//a//", "a/"}, {"/", ""},
                                                                 {"", ""},        {" / ", ""},     {"\ta\t", "\ta\t/"}};
    for (const auto& [given, stored] : cases) EXPECT_EQ(S3Config("e", "r", "b", given, "k").prefix, stored) << given;
}

TEST(S3Config, JSONHasTheFiveKeysAndDecodesValuesAsTheyStand) {
    S3Config config("https://h:9000/base", "eu-central-1", "b", "vault", "AK");
    // Keys are dumped in sorted order, and the prefix is already stored with its slash, so the
    // encoding needs no change to decode back to an equal config.
    JSONCoding::JSON json = config.toJSON();
    EXPECT_EQ(
        json.dump(),
        R"({"accessKeyID":"AK","bucket":"b","endpoint":"https://h:9000/base","prefix":"vault/","region":"eu-central-1"})");
    EXPECT_EQ(S3Config::fromJSON(json), config);

    // fromJSON takes values as they stand: unlike the initialiser it neither adds the trailing
    // slash nor gives an empty region its default.
    json["prefix"] = "vault";
    json["region"] = "";
    S3Config decoded = S3Config::fromJSON(json);
    EXPECT_EQ(decoded.prefix, "vault");
    EXPECT_EQ(decoded.region, "");

    // Each of the five keys is required and must be a string; a missing key or a number in its
    // place throws JSONCoding::Error.
    for (const char* key : {"endpoint", "region", "bucket", "prefix", "accessKeyID"}) {
        JSONCoding::JSON missing = config.toJSON();
        missing.erase(key);
        EXPECT_THROW(S3Config::fromJSON(missing), JSONCoding::Error) << key;
        JSONCoding::JSON wrongType = config.toJSON();
        wrongType[key] = 1;
        EXPECT_THROW(S3Config::fromJSON(wrongType), JSONCoding::Error) << key;
    }
}
