#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Crypto/PasswordGenerator.h"

using namespace drovane;

namespace {

const std::string letters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
const std::string digits = "23456789";
const std::string symbols = "!@#$%^&*-_=+?";

}  // namespace

TEST(PasswordGenerator, DrawsOnlyFromTheChosenPools) {
    struct Case {
        bool digits;
        bool symbols;
        std::string pool;
    };
    for (const Case& c : std::initializer_list<Case>{
             {false, false, letters},
             {true, false, letters + digits},
             {false, true, letters + symbols},
             {true, true, letters + digits + symbols},
         }) {
        std::string seen;
        for (int i = 0; i < 200; ++i) {
            std::string password = PasswordGenerator::generate(24, c.digits, c.symbols);
            ASSERT_EQ(password.size(), 24u);
            EXPECT_EQ(password.find_first_not_of(c.pool), std::string::npos) << password;
            seen += password;
        }
        // 4800 draws reach every character of the pool (a missing one has odds below 1e-40).
        EXPECT_EQ(c.pool.find_first_not_of(seen), std::string::npos) << c.pool;
        EXPECT_EQ(seen.find_first_of("lIO01"), std::string::npos);
    }
}

TEST(PasswordGenerator, NonPositiveLengthsGiveOneCharacter) {
    for (int64_t length : {int64_t{0}, int64_t{-1}, INT64_MIN})
        EXPECT_EQ(PasswordGenerator::generate(length, true, true).size(), 1u);
    EXPECT_EQ(PasswordGenerator::generate(1, false, false).size(), 1u);
    EXPECT_EQ(PasswordGenerator::generate(1000, true, true).size(), 1000u);
}

TEST(PasswordGenerator, DrawsEveryCharacterEquallyOften) {
    // Chi-squared over the 70-character pool. A modulo-biased draw (a byte taken modulo 70) favours 46 characters
    // by a third and scores in the thousands; a uniform one stays near 69, far below the threshold (p < 1e-7).
    constexpr int draws = 70'000;
    std::map<char, int> counts;
    for (char c : PasswordGenerator::generate(draws, true, true)) ++counts[c];
    ASSERT_EQ(counts.size(), 70u);
    double expected = draws / 70.0, chiSquared = 0;
    for (auto& [character, count] : counts) chiSquared += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquared, 150.0);
}
