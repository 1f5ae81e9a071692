// What the text helpers leave in memory of the secrets that pass through them: nothing but the results they hand
// back. An authenticator key is trimmed, upper-cased and read as code points (TOTP), a typed value is cut into its
// characters (auto-type), a password is compared with its earlier value in canonical form and lower-cased; each
// helper's temporaries (UTF-32 code points among them) are wiped, and no result grows out of a block it leaves behind.
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/TOTP.h"
#include "Model/CanonicalText.h"
#include "Support/MemoryScan.h"
#include "Unicode.h"

namespace drovane {
namespace {

// Secrets as the program meets them, from its constants (which the scan leaves out): a link with blanks and a line
// break around it and a key in lower case; a password with characters beyond ASCII, one of them decomposed (so
// that its canonical form differs) and one that grows when upper-cased.
constexpr char link[] = " \totpauth://totp/Canary:ann@example.com?secret=jbswy3dpehpk3pxptextcanary7q&issuer=Canary\n ";
// A link written wrong, with the key as a query name and no "secret=" before it; a long key, so that its copies take
// blocks of a size that nothing else here frees.
constexpr char linkWithKeyAsName[] =
    "otpauth://totp/Canary?jbswy3dpehpk3pxpjbswy3dpehpk3pxpjbswy3dpehpk3pxpjbswy3dpehpk3pxpjbswy3dpehpk3pxpjbswy3dpehpk"
    "3pxpjbswy3dpehpk3pxpjbswy3dpehpk3pxpjbswy3dpehpk3pxpnamecanary7q&issuer=Canary";
constexpr char password[] = "\u00a0pa\u0308ssw\u0250rd-TEXTCANARYSECRET9\u00a0";
constexpr char earlierPassword[] = "p\u00e4ssw\u0250rd-TEXTCANARYSECRET8";

// Parts that only copies of the secrets hold, in every case the helpers write them, each long enough to stand past
// the first 16 bytes of a freed block, where the allocator writes its own pointers.
constexpr const char* needles[] = {
    "ptextcanary7q", "PTEXTCANARY7Q", "namecanary7q", "TEXTCANARYSECRET9", "textcanarysecret9", "TEXTCANARYSECRET8",
};

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const char* needle : needles)
        for (test::Encoding encoding : test::allEncodings)
            for (const std::string& place : test::findInMemory(needle, encoding))
                found.push_back(std::string(needle) + " (" + test::nameOf(encoding) + ") at " + place);
    return found;
}

// Results are wiped by their caller, as every caller of these helpers with a secret does.
void wipeAll(std::vector<std::string>& texts) {
    for (std::string& text : texts) wipe(text);
}

TEST(TextMemory, TheHelpersLeaveNoCopyOfASecretButTheirResults) {
    ::mallopt(M_PERTURB, 0xa5);                // the program's setting (MemoryHardening)
    for (int round = 0; round < 3; ++round) {  // as each key press, and each second, parse the key again
        ASSERT_TRUE(TOTP::parse(link));
        ASSERT_TRUE(TOTP::label(link));
        std::vector<std::string> results;
        results.reserve(6);
        results.push_back(Unicode::trimmed(password));
        results.push_back(Unicode::uppercased(password));
        results.push_back(Unicode::graphemePrefix(password, 40));
        results.push_back(CanonicalText::normalized(password));
        results.push_back(CanonicalText::lowercased(password));
        std::u32string points = Unicode::codePoints(password);
        results.push_back(Unicode::utf8(points));
        std::fill(points.begin(), points.end(), U'\0');
        std::vector<std::string> characters = Unicode::graphemes(password);
        EXPECT_FALSE(CanonicalText::equal(password, earlierPassword));
        EXPECT_FALSE(CanonicalText::Less()(password, password));
        EXPECT_EQ(CanonicalText::hash(password), CanonicalText::hash(results[3]));
        EXPECT_FALSE(test::findInMemory("TEXTCANARYSECRET9").empty()) << "the scan sees the results while held";
        wipeAll(results);
        wipeAll(characters);
    }
    // Last, so that no later block of its size takes the place of what it left.
    ASSERT_FALSE(TOTP::parse(linkWithKeyAsName));
    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane
