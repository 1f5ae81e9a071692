/*
 * Checks that SecretJSON::encode writes byte for byte the text JSONCoding::encode writes for one
 * value, that decode reads that text back to an equal value, and that malformed input throws.
 */
#include <gtest/gtest.h>

#include "Model/SecretJSON.h"

using namespace drovane;
using JSON = JSONCoding::JSON;

TEST(SecretJSON, WritesTheSameTextAsTheVaultCoding) {
    // The value mixes escapes, the largest unsigned 64-bit integer, empty containers and keys out
    // of order, so any difference between the two encoders shows up in the text.
    JSON value = JSON::parse(R"({"z":[1,-2,3.5,true,false,null,"caf\u00e9 \"q\" \\ \n"],"a":{"y":18446744073709551615,)"
                             R"("b":{},"c":[]},"m":""})");
    SecureBytes text = SecretJSON::encode(value);
    EXPECT_EQ(toString(text.view()), toString(JSONCoding::encode(value)));
    EXPECT_EQ(SecretJSON::decode(text.view()), value);
}

TEST(SecretJSON, RefusesInvalidInput) {
    // The inputs are empty, cut short, not JSON, and a trailing comma, and each must raise
    // JSONCoding::Error in particular, not just any exception.
    for (const char* text : {"", "{", "nope", "{\"a\":1,}"})
        EXPECT_THROW(SecretJSON::decode(asBytes(text)), JSONCoding::Error) << text;
    // For encode, a string holding byte 0xFF must throw, and an exception of any type passes.
    EXPECT_ANY_THROW(SecretJSON::encode(JSON(std::string("\xFF"))));
}
