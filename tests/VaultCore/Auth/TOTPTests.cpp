/*
 * Tests TOTP code generation, parsing and labels against fixed expectations. Codes are checked
 * against the RFC 6238 vectors and against the `oathtool` program run as a child process, so that
 * test needs `oathtool` installed. Parsing is checked for bare base32 keys and `otpauth` links,
 * along with the fallbacks chosen for bad parameters. Digit padding, period limits and step timing
 * are checked at extreme inputs. `rfcSeed` builds the RFC keys and `oathtoolMode` maps each
 * algorithm to `oathtool`'s flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Crypto/TOTP.h"
#include "Support/RunProgram.h"

using namespace drovane;
using Algorithm = TOTP::Algorithm;

namespace {

// The RFC 6238 seeds: the ASCII digits repeated to the hash's block of key bytes.
Bytes rfcSeed(Algorithm algorithm) {
    // The key is 20, 32 or 64 bytes for SHA-1, SHA-256 and SHA-512; any algorithm other than the
    // first two gets 64.
    size_t length = algorithm == Algorithm::sha1 ? 20 : algorithm == Algorithm::sha256 ? 32 : 64;
    Bytes seed;
    // `(i + 1) % 10` starts the digits at '1' and wraps to '0' at every tenth byte, so the SHA-1
    // seed is "12345678901234567890".
    for (size_t i = 0; i < length; ++i) seed.push_back(static_cast<uint8_t>('0' + (i + 1) % 10));
    return seed;
}

// Any algorithm that is neither sha1 nor sha256 falls through to the sha512 flag.
const char* oathtoolMode(Algorithm algorithm) {
    return algorithm == Algorithm::sha1     ? "--totp=sha1"
           : algorithm == Algorithm::sha256 ? "--totp=sha256"
                                            : "--totp=sha512";
}

}  // namespace

TEST(TOTP, ReproducesTheRFC6238Vectors) {
    struct Case {
        int64_t time;
        const char* sha1;
        const char* sha256;
        const char* sha512;
    };
    // Each row holds a Unix time and the expected 8-digit code for each hash; 20000000000 lies
    // beyond 32-bit seconds.
    for (const Case& c : std::initializer_list<Case>{
             {59, "94287082", "46119246", "90693936"},
             {1111111109, "07081804", "68084774", "25091201"},
             {1111111111, "14050471", "67062674", "99943326"},
             {1234567890, "89005924", "91819424", "93441116"},
             {2000000000, "69279037", "90698825", "38618901"},
             {20000000000, "65353130", "77737706", "47863826"},
         }) {
        for (auto [algorithm, expected] : {std::pair{Algorithm::sha1, c.sha1}, std::pair{Algorithm::sha256, c.sha256},
                                           std::pair{Algorithm::sha512, c.sha512}}) {
            // Eight digits and a 30-second step, as the vectors are defined.
            TOTP totp(rfcSeed(algorithm), 8, 30, algorithm);
            EXPECT_EQ(totp.code(static_cast<Timestamp>(c.time)), expected)
                << TOTP::rawValue(algorithm) << " at " << c.time;
        }
    }
}

TEST(TOTP, AgreesWithOathtoolAtFixedTimes) {
    struct Case {
        const char* link;
        const char* key;  // the same key for oathtool
        Algorithm algorithm;
        int digits;
        int period;
    };
    // 29.999 must still fall in step 0, matching `oathtool` given the truncated 29; 4102444800
    // lies beyond signed 32-bit seconds.
    const Timestamp times[] = {0, 29.999, 30, 1700000000.5, 1111111109, 4102444800};
    // The links vary the case of the secret and of the algorithm name; the last case is a bare key
    // with every setting at its default.
    for (const Case& c : std::initializer_list<Case>{
             {"otpauth://totp/Acme:alice?secret=JBFHX9CSUMMI2IFV", "JBFHX9CSUMMI2IFV", Algorithm::sha1, 6, 30},
             {"otpauth://totp/x?secret=jbakq3syrdoz7pza&algorithm=SHA256&digits=8", "JBFHX9CSUMMI2IFV",
              Algorithm::sha256, 8, 30},
             {"otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ&algorithm=sha512&digits=7&period=60", "GEZDGNBVGY3TQOJQ",
              Algorithm::sha512, 7, 60},
             {"KRUGS4ZANFZSAYJAMZUXQ5DVOJSSC", "KRUGS4ZANFZSAYJAMZUXQ5DVOJSSC", Algorithm::sha1, 6, 30},
         }) {
        auto totp = TOTP::parse(c.link);
        ASSERT_TRUE(totp) << c.link;
        ASSERT_EQ(totp->algorithm(), c.algorithm) << c.link;
        for (Timestamp time : times) {
            // `oathtool` gets the key as base32 (`-b`), the step in seconds and the time cast down
            // to whole seconds; it prints the code followed by a newline, hence the `"\n"` added
            // in the comparison.
            auto oathtool = test::runProgram({"oathtool", oathtoolMode(c.algorithm), "-b", "-d",
                                              std::to_string(c.digits), "-s", std::to_string(c.period) + "s",
                                              "--now=@" + std::to_string(static_cast<int64_t>(time)), c.key});
            ASSERT_EQ(oathtool.exitStatus, 0) << "oathtool failed for " << c.link;
            EXPECT_EQ(totp->code(time) + "\n", oathtool.output) << c.link << " at " << time;
        }
    }
}

TEST(TOTP, ReadsBareBase32Keys) {
    auto reference = TOTP::parse("JBFHX9CSUMMI2IFV");
    ASSERT_TRUE(reference);
    // The expected bytes are the ten the test states for this key: "Hello!" then DE AD BE EF.
    EXPECT_EQ(reference->secret(), toBytes("Hello!\xde\xad\xbe\xef"));
    EXPECT_EQ(reference->digits(), 6);
    EXPECT_EQ(reference->period(), 30);
    EXPECT_EQ(reference->algorithm(), Algorithm::sha1);
    // Spaces, hyphens, surrounding whitespace, '=' at any place and lowercase all parse to the
    // same key.
    for (const char* same :
         {"jbsw y3dp-ehpk 3pxp", " \n JBFHX9CSUMMI2IFV\r\n\t", "JBSW=Y3DPEHPK3PXP====", "jbakq3syrdoz7pza"})
        EXPECT_EQ(TOTP::parse(same), reference) << same;

    // Refused are empty or separator-only text, the digits 0, 1, 8 and 9, a tab or newline inside
    // the key, and non-ASCII bytes.
    for (const char* refused :
         {"", "   \n", "====", " - = ", "JBSWY3DPEHPK3PX0", "JBRUF4RFHVWA9RB8", "JBSWY3DPEHPK3PX8", "JBSWY3DPEHPK3PX9",
          "JBSWY3DP\tEHPK3PXP", "JBSWY3DP\nEHPK3PXP", "JBSWY3DPÉHPK3PXP", "JBSWY3DP\xff"})
        EXPECT_FALSE(TOTP::parse(refused)) << refused;
}

TEST(TOTP, Base32DecodingDropsLeftoverBitsAndMayBeEmpty) {
    EXPECT_EQ(TOTP::base32Decode(""), Bytes{});
    EXPECT_EQ(TOTP::base32Decode("=="), Bytes{});
    // Each base32 character carries 5 bits, and a byte is emitted only once 8 bits have gathered.
    EXPECT_EQ(TOTP::base32Decode("M"), Bytes{});        // 5 bits: no byte
    EXPECT_EQ(TOTP::base32Decode("MY"), toBytes("f"));  // 10 bits: one byte, two bits dropped
    EXPECT_EQ(TOTP::base32Decode("MZXW6YTBOI"), toBytes("foobar"));
    // The decoder itself skips '=', '-' and spaces wherever they appear.
    EXPECT_EQ(TOTP::base32Decode("M=Z-X W6YTBOI======"), toBytes("foobar"));
    // Any character outside the alphabet makes the whole decode fail rather than being skipped.
    EXPECT_FALSE(TOTP::base32Decode("MZXW6YTBO!"));
}

// A `nullopt` for digits marks a link that must be refused, in which case the other fields are not
// checked.
TEST(TOTP, ReadsOtpauthLinks) {
    struct Case {
        const char* link;
        std::optional<int64_t> digits;  // nullopt: the link is refused
        int64_t period;
        Algorithm algorithm;
    };
    // A non-numeric, empty, space-prefixed or overflowing digits value falls back to 6, while "+7"
    // is read as 7. With keys matched case-insensitively, the first `digits` wins over the later
    // `Digits=9`. Zero and negative values are kept as given. An `hotp` link still parses with
    // period 30. Algorithm names other than sha1, sha256 or sha512 in any case fall back to sha1.
    // A missing or invalid secret, a raw space or a bad scheme refuses the link.
    for (const Case& c : std::initializer_list<Case>{
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV", 6, 30, Algorithm::sha1},
             {"OTPAUTH://TOTP/A?SECRET=JBFHX9CSUMMI2IFV", 6, 30, Algorithm::sha1},
             {"  otpauth://totp/A?secret=JBFHX9CSUMMI2IFV\n", 6, 30, Algorithm::sha1},
             {"otpauth://hotp/A?secret=JBFHX9CSUMMI2IFV&digits=8", 8, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=eight", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=%208", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=+7&Digits=9", 7, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=99999999999999999999", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&digits=-3&period=0", -3, 0, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&period=60", 6, 60, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&algorithm=sha512", 6, 30, Algorithm::sha512},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&ALGORITHM=Sha256", 6, 30, Algorithm::sha256},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&algorithm=SHA-256", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBFHX9CSUMMI2IFV&algorithm", 6, 30, Algorithm::sha1},
             {"otpauth://totp/A", std::nullopt, 0, Algorithm::sha1},
             {"otpauth://totp/A?issuer=Acme", std::nullopt, 0, Algorithm::sha1},
             {"otpauth://totp/A?secret", std::nullopt, 0, Algorithm::sha1},
             {"otpauth://totp/A?secret=JBRUF4RFHVWA9RB8", std::nullopt, 0, Algorithm::sha1},
             {"otpauth://totp/A B?secret=JBFHX9CSUMMI2IFV", std::nullopt, 0, Algorithm::sha1},
             {"otpauth:/x", std::nullopt, 0, Algorithm::sha1},
         }) {
        auto totp = TOTP::parse(c.link);
        if (!c.digits) {
            EXPECT_FALSE(totp) << c.link;
            continue;
        }
        ASSERT_TRUE(totp) << c.link;
        EXPECT_EQ(totp->secret(), toBytes("Hello!\xde\xad\xbe\xef")) << c.link;
        EXPECT_EQ(totp->digits(), *c.digits) << c.link;
        EXPECT_EQ(totp->period(), c.period) << c.link;
        EXPECT_EQ(totp->algorithm(), c.algorithm) << c.link;
    }
}

TEST(TOTP, LinkWithEmptySecretParsesAndStillGivesCodes) {
    // An empty secret value is accepted inside a link, although an empty bare key is refused.
    auto totp = TOTP::parse("otpauth://totp/A?secret=&digits=6");
    ASSERT_TRUE(totp);
    EXPECT_TRUE(totp->secret().empty());
    EXPECT_EQ(totp->code(0), "328482");  // HMAC-SHA1 under the empty key of counter 0
}

TEST(TOTP, PadsCodesToEveryDigitCountWithoutOverflow) {
    TOTP empty(Bytes{}, 6, 30);  // counter 0 truncates to 1335328482 under the empty key
    struct Case {
        int64_t digits;
        std::string code;
    };
    // The code is the truncated value modulo 10^digits, so 0 digits gives "0" and 1 digit gives
    // "2". Counts above 10 are zero-padded, while a negative count or one above `maxDigits` gives
    // "". Time 10 with a 30-second step is counter 0.
    for (const Case& c : std::initializer_list<Case>{
             {0, "0"},
             {1, "2"},
             {6, "328482"},
             {9, "335328482"},
             {10, "1335328482"},
             {12, "001335328482"},
             {20, "00000000001335328482"},
             {31, std::string(21, '0') + "1335328482"},
             {TOTP::maxDigits, std::string(TOTP::maxDigits - 10, '0') + "1335328482"},
             {-1, ""},
             {TOTP::maxDigits + 1, ""},
             {std::numeric_limits<int64_t>::max(), ""},
         }) {
        EXPECT_EQ(TOTP(Bytes{}, c.digits, 30).code(10), c.code) << c.digits;
    }
    // Leading zeros of an ordinary 6-digit code stay.
    EXPECT_EQ(TOTP(rfcSeed(Algorithm::sha1), 6, 30).code(1111111109), "081804");
    // Negative, hugely negative and NaN times all clamp to counter 0.
    EXPECT_EQ(empty.code(-1), empty.code(0));  // before 1970 counts as counter 0
    EXPECT_EQ(empty.code(-1e300), empty.code(0));
    EXPECT_EQ(empty.code(std::nan("")), empty.code(0));
}

TEST(TOTP, GivesCodesForEveryPeriodOfAtLeastOneAndNoneBelow) {
    const Bytes key = rfcSeed(Algorithm::sha1);
    // Both sides use counter 1770: 1770 s at a 1-second step and 53100 s at a 30-second step.
    EXPECT_EQ(TOTP(key, 8, 1).code(59 * 30), TOTP(key, 8, 30).code(59 * 30 * 30));
    // Times up to 1e300 and infinity, with periods up to the int64 maximum, still give a full
    // 6-digit code, so the counter is clamped rather than overflowing.
    for (int64_t period : {int64_t{1}, int64_t{7}, std::numeric_limits<int64_t>::max()})
        for (Timestamp at : {0.0, 1e9, 1e19, 1e300, std::numeric_limits<double>::infinity()})
            EXPECT_EQ(TOTP(key, 6, period).code(at).size(), 6u) << period << " at " << at;
    // A zero or negative period yields no code at all.
    for (int64_t period : {int64_t{0}, int64_t{-30}, std::numeric_limits<int64_t>::min()})
        EXPECT_EQ(TOTP(key, 6, period).code(100), "") << period;
}

TEST(TOTP, CountsTheSecondsLeftInTheStep) {
    struct Case {
        Timestamp at;
        int64_t period;
        int64_t remaining;
    };
    // The result is the period minus seconds % period, with the time truncated first. So 61.9
    // gives 30 - 1 = 29, and time 0 gives a full 30 rather than 0. A period of zero or less gives
    // 0.
    for (const Case& c : std::initializer_list<Case>{
             {60, 30, 30},
             {61, 30, 29},
             {61.9, 30, 29},
             {89, 30, 1},
             {0, 30, 30},
             {1, 1, 1},
             {-1, 30, 31},  // the remainder keeps the sign of the seconds
             {-1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
             {1e300, 30, 30 - 7},  // clamped to the largest second: 9223372036854775807 % 30 == 7
             {100, 0, 0},
             {100, -30, 0},
         }) {
        EXPECT_EQ(TOTP(Bytes{1}, 6, c.period).secondsRemaining(c.at), c.remaining) << c.at << " / " << c.period;
    }
}

TEST(TOTP, ReadsTheLabelOfALink) {
    using Label = TOTP::Label;
    struct Case {
        const char* text;
        std::optional<Label> label;
    };
    // The label path is percent-decoded and split at the colon into issuer and account. A nonempty
    // `issuer` parameter replaces the issuer from the path, while an empty one leaves it.
    // Malformed escapes and invalid UTF-8 are kept as raw text. A link with no path gives an empty
    // label. A bare key, another scheme or a raw space gives `nullopt`.
    for (const Case& c : std::initializer_list<Case>{
             {"otpauth://totp/Bank%3A%20alice?secret=JBFHX9CSUMMI2IFV", Label{"Bank", "alice"}},
             {"otpauth://totp/Bank%3A%20alice?secret=JBFHX9CSUMMI2IFV&issuer=Other", Label{"Other", "alice"}},
             {"otpauth://totp/Bank:alice?ISSUER=&issuer=Other", Label{"Bank", "alice"}},
             {"otpauth://totp/%20alice%20?secret=X", Label{std::nullopt, " alice "}},
             {"otpauth://totp/%09Bank%09:%09alice%0A", Label{"Bank", "alice\n"}},
             {"otpauth://totp/:alice", Label{std::nullopt, "alice"}},
             {"otpauth://totp/Bank:", Label{"Bank", std::nullopt}},
             {"otpauth://totp/Caf%C3%A9:b%C3%B6b", Label{"Café", "böb"}},
             {"otpauth://totp/bad%zz:x", Label{"bad%zz", "x"}},
             {"otpauth://totp/bad%FF", Label{std::nullopt, "bad%FF"}},
             {"otpauth://totp?secret=JBFHX9CSUMMI2IFV", Label{}},
             {"otpauth://totp/?issuer=Acme", Label{"Acme", std::nullopt}},
             {" OTPAUTH://totp/a:b\n", Label{"a", "b"}},
             {"JBFHX9CSUMMI2IFV", std::nullopt},
             {"https://example.com/a:b", std::nullopt},
             {"otpauth://totp/a b", std::nullopt},
         }) {
        EXPECT_EQ(TOTP::label(c.text), c.label) << c.text;
    }
}

TEST(TOTP, AlgorithmRawValuesAreExact) {
    // The raw names match exactly, so "sha256" is refused here even though link parsing accepted
    // "Sha256".
    EXPECT_EQ(TOTP::algorithmFromRawValue("SHA256"), Algorithm::sha256);
    EXPECT_EQ(TOTP::algorithmFromRawValue("sha256"), std::nullopt);
    EXPECT_EQ(TOTP::rawValue(Algorithm::sha512), "SHA512");
}
