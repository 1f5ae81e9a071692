/*
 * Checks DomainMatcher, which reads public suffix list text into three rule sets (ordinary rules,
 * wildcard bases stored without "*.", and exceptions stored without "!") and answers publicSuffix,
 * registrableDomain and sameSite for hosts. The four-rule matcher exercises longest-rule, wildcard
 * and exception logic by hand. Other tests compare DomainMatcher::shared() and the generated
 * PublicSuffixList::rules against the system list file, which is read here independently of the
 * library, and run the list compiler as a separate process. The expected punycode forms come from
 * libidn2 in non-transitional mode, not from the code under test.
 */
#include <gtest/gtest.h>
#include <idn2.h>

#include <cstdlib>
#include <fstream>
#include <latch>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Browser/DomainMatcher.h"
#include "Browser/PublicSuffixList.h"
#include "Model/CanonicalText.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

// publicSuffix is nullopt where the host has none; registrableDomain is the normalised host as the
// matcher should return it.
struct HostCase {
    const char* host;
    std::optional<std::string> publicSuffix;
    std::string registrableDomain;
};

// Both answers are checked for each host, so one table fixes how a host is normalised as well as
// how it is split.
void expectCases(const DomainMatcher& matcher, std::initializer_list<HostCase> cases) {
    for (const HostCase& c : cases) {
        EXPECT_EQ(matcher.publicSuffix(c.host), c.publicSuffix) << "host \"" << c.host << "\"";
        EXPECT_EQ(matcher.registrableDomain(c.host), c.registrableDomain) << "host \"" << c.host << "\"";
    }
}

// The system's list read independently of the library: rule tokens in order, as the list writes them.
std::vector<std::string> systemListTokens() {
    std::ifstream file(DROVANE_PUBLIC_SUFFIX_LIST_FILE);
    std::vector<std::string> tokens;
    std::string line;
    while (std::getline(file, line)) {
        // Blank and comment lines are skipped; a rule is the first whitespace-delimited token of
        // its line, so text after it on the same line is dropped. If the file cannot be opened the
        // result is empty, which the size assertions in the tests catch.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
        tokens.push_back(line.substr(first, line.find_first_of(" \t\r", first) - first));
    }
    return tokens;
}

// True when no byte has its high bit set, meaning the rule needs no punycode form.
bool isASCII(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Non-transitional conversion, matching what the browser-side tests expect of page hosts. Any
// failure is recorded, and an empty string is returned if idn2 leaves ascii null.
std::string punycode(const std::string& domain) {
    char* ascii = nullptr;
    EXPECT_EQ(idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NONTRANSITIONAL), IDN2_OK) << domain;
    std::string result = ascii ? ascii : "";
    idn2_free(ascii);
    return result;
}

// c and b.c are ordinary suffixes, every label under w is a suffix through the wildcard, and the
// exception takes x.w back out of it.
const DomainMatcher fourRules("c\nb.c\n*.w\n!x.w");

}  // namespace

TEST(DomainMatcher, AnswersByLongestRuleWildcardAndException) {
    // For a.x.w the wildcard would make x.w a suffix, but the exception wins: the suffix becomes
    // its parent w and x.w is the registrable domain. q.z matches no rule, so its top label z is
    // the suffix by default.
    expectCases(fourRules, {
                               {"a.b.c", "b.c", "a.b.c"},
                               {"d.a.b.c", "b.c", "a.b.c"},
                               {"b.c", "b.c", "b.c"},      // the host is a public suffix itself
                               {"a.y.w", "y.w", "a.y.w"},  // wildcard
                               {"y.w", "y.w", "y.w"},
                               {"a.x.w", "w", "x.w"},  // the exception beats the wildcard above it
                               {"x.w", "w", "x.w"},
                               {"q.z", "z", "q.z"},               // no rule: the top-level label
                               {"A.B.C.", "b.c", "a.b.c"},        // case and trailing dot
                               {" ..A..b.C.. ", "b.c", "a.b.c"},  // outer dots and spaces, empty labels
                           });
}

TEST(DomainMatcher, HasNoSuffixForSingleLabelsAddressesAndEmptyHosts) {
    // A single label has no suffix even when a rule names it, as c does; neither do IPv4 or IPv6
    // addresses, nor a host that is empty after outer dots are cut.
    expectCases(fourRules, {
                               {"MyMachine", std::nullopt, "mymachine"},
                               {"c", std::nullopt, "c"},
                               {"127.0.0.1", std::nullopt, "127.0.0.1"},
                               {"127.0.0.1.", std::nullopt, "127.0.0.1"},  // outer dots are cut before the test
                               {".10.0.0.1", std::nullopt, "10.0.0.1"},
                               {"::1", std::nullopt, "::1"},
                               {"2001:db8::1", std::nullopt, "2001:db8::1"},
                               {"::ffff:10.0.0.1", std::nullopt, "::ffff:10.0.0.1"},
                               {"", std::nullopt, ""},
                               {"...", std::nullopt, ""},
                           });
    // An exception naming a top-level label leaves the host without a suffix.
    DomainMatcher topException("!w");
    // The exception takes w out and leaves nothing above it to serve as the suffix.
    expectCases(topException, {{"a.w", std::nullopt, "a.w"}});
}

TEST(DomainMatcher, NeverMatchesHostsLongerThanDNSAllows) {
    auto repeated = [](const std::string& label, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i) text += label;
        return text;
    };
    const std::string longest = repeated("a.", 125) + "b.c";                // 253 characters
    const std::string unicodeLongest = repeated("\xC3\xA9.", 125) + "b.c";  // 253 characters in 378 bytes
    const std::string tooLong = repeated("a.", 125) + "bb.c";
    // A name a bridge request may carry: matching it label by label took most of a minute.
    const std::string huge = repeated("a.", 320'000) + "b.c";
    // These assertions check the test's own inputs: the cases below depend on longest sitting
    // exactly at the limit and tooLong one character over it.
    ASSERT_EQ(longest.size(), DomainMatcher::maxHostLength);
    ASSERT_EQ(tooLong.size(), DomainMatcher::maxHostLength + 1);

    // A host over the limit gets no suffix and keeps its whole text as its registrable domain. The
    // limit is measured after empty labels and outer dots are removed (the padded longest still
    // matches) and in characters, not bytes (the 378-byte host still matches).
    expectCases(fourRules, {
                               {longest.c_str(), "b.c", "a.b.c"},
                               {(".." + longest + ".").c_str(), "b.c", "a.b.c"},  // empty labels do not count
                               {unicodeLongest.c_str(), "b.c", "\xC3\xA9.b.c"},
                               {tooLong.c_str(), std::nullopt, tooLong},
                               {huge.c_str(), std::nullopt, huge},
                           });
    EXPECT_FALSE(DomainMatcher::longerThanDNSAllows(longest));
    EXPECT_TRUE(DomainMatcher::longerThanDNSAllows(tooLong));
    // An oversized host is still its own site when compared with itself, and never the same site
    // as an ordinary host.
    EXPECT_TRUE(fourRules.sameSite(huge, huge));
    EXPECT_FALSE(fourRules.sameSite(huge, "a.b.c"));
}

TEST(DomainMatcher, SameSiteNeedsTheSameRegistrableDomain) {
    EXPECT_TRUE(fourRules.sameSite("a.b.c", "e.a.b.c"));
    EXPECT_TRUE(fourRules.sameSite("A.B.C.", "a.b.c"));
    EXPECT_FALSE(fourRules.sameSite("a.b.c", "e.b.c"));  // they share only the public suffix
    EXPECT_FALSE(fourRules.sameSite("a.y.w", "b.y.w"));
    EXPECT_TRUE(fourRules.sameSite("x.w", "www.x.w"));
}

TEST(DomainMatcher, ParsesListSyntax) {
    // Lines may end in CR, LF, CRLF, vertical tab, form feed, NEL, LS or PS. Leading blanks are
    // skipped, a "//" line is a comment, and text after a rule is ignored. Rules are lower-cased
    // (Com to com, *.W to w, !X.W to x.w) and duplicates collapse: 4 rules, 1 wildcard and 1
    // exception give ruleCount 6, without the repeated com.
    DomainMatcher matcher(
        "// comment\r\n"
        "\tCom \t// trailing comment\r\n"
        "\n\n   \n"
        "b.com\x0B*.W\x0C!X.W\r"
        "com\xC2\x85"  // duplicate after a NEL
        "\xC3\x89T.fr\xE2\x80\xA8"
        "last\xE2\x80\xA9"
        "   // indented comment");
    EXPECT_EQ(matcher.rules(), (DomainMatcher::RuleSet{"com", "b.com", "\xC3\xA9t.fr", "last"}));
    EXPECT_EQ(matcher.wildcards(), (DomainMatcher::RuleSet{"w"}));
    EXPECT_EQ(matcher.exceptions(), (DomainMatcher::RuleSet{"x.w"}));
    EXPECT_EQ(matcher.ruleCount(), 6u);

    // Empty text and comment-only text both give an empty matcher.
    EXPECT_EQ(DomainMatcher("").ruleCount(), 0u);
    EXPECT_EQ(DomainMatcher("// only\n//comments\n").ruleCount(), 0u);
}

TEST(DomainMatcher, CompiledListIsTheSystemListOneRulePerLine) {
    // The size assertion stops a missing or empty system file from making the comparison pass
    // trivially.
    std::vector<std::string> tokens = systemListTokens();
    ASSERT_GT(tokens.size(), 1000u);
    std::string expected;
    // Tokens are joined by single newlines in file order with no trailing newline. The constant
    // must also be lower-case already.
    for (const std::string& token : tokens) expected += (expected.empty() ? "" : "\n") + token;
    EXPECT_EQ(std::string(PublicSuffixList::rules), expected);
    EXPECT_EQ(CanonicalText::lowercased(PublicSuffixList::rules), PublicSuffixList::rules);
}

TEST(DomainMatcher, SharedHoldsEveryRuleAndThePunycodeOfEachInternationalisedOne) {
    DomainMatcher::RuleSet rules, wildcards, exceptions;
    size_t internationalised = 0;
    auto add = [&](const std::string& token) {
        if (token.starts_with("!"))
            exceptions.insert(token.substr(1));
        else if (token.starts_with("*."))
            wildcards.insert(token.substr(2));
        else
            rules.insert(token);
    };
    // Expected sets from the list tokens alone; a matcher built straight from the constant must
    // count exactly these.
    for (const std::string& token : systemListTokens()) add(token);
    EXPECT_EQ(DomainMatcher(PublicSuffixList::rules).ruleCount(), rules.size() + wildcards.size() + exceptions.size());

    // Each non-ASCII token also adds its punycode form with its "!" or "*." mark put back, so
    // shared() must hold both spellings and ruleCount must count them both.
    for (const std::string& token : systemListTokens()) {
        if (isASCII(token)) continue;
        ++internationalised;
        std::string mark = token.starts_with("!") ? "!" : token.starts_with("*.") ? "*." : "";
        add(mark + punycode(token.substr(mark.size())));
    }
    ASSERT_GT(internationalised, 0u);
    const DomainMatcher& shared = DomainMatcher::shared();
    EXPECT_EQ(shared.rules(), rules);
    EXPECT_EQ(shared.wildcards(), wildcards);
    EXPECT_EQ(shared.exceptions(), exceptions);
    EXPECT_EQ(shared.ruleCount(), rules.size() + wildcards.size() + exceptions.size());
}

TEST(DomainMatcher, SplitsHostsByTheCompiledInList) {
    const DomainMatcher& shared = DomainMatcher::shared();
    // The rules the cases rely on, so a changed list fails here rather than in a confusing answer below.
    for (const char* rule : {"co.uk", "github.io", "jp"}) EXPECT_TRUE(shared.rules().contains(rule)) << rule;
    EXPECT_TRUE(shared.wildcards().contains("kawasaki.jp"));
    EXPECT_TRUE(shared.exceptions().contains("city.kawasaki.jp"));
    // Under *.kawasaki.jp, bar.kawasaki.jp is itself a suffix; the city.kawasaki.jp exception
    // makes kawasaki.jp the suffix there instead. A top label no rule names is still a suffix by
    // default.
    expectCases(shared, {
                            {"www.bbc.co.uk", "co.uk", "bbc.co.uk"},
                            {"co.uk", "co.uk", "co.uk"},
                            {"mail.google.com", "com", "google.com"},
                            {"foo.bar.kawasaki.jp", "bar.kawasaki.jp", "foo.bar.kawasaki.jp"},  // wildcard
                            {"www.city.kawasaki.jp", "kawasaki.jp", "city.kawasaki.jp"},        // its exception
                            {"alice.github.io", "github.io", "alice.github.io"},                // private section
                            {"github.io", "github.io", "github.io"},
                            {"192.168.1.10", std::nullopt, "192.168.1.10"},
                            {"fe80::1", std::nullopt, "fe80::1"},
                            {"localhost", std::nullopt, "localhost"},
                            {"NAS", std::nullopt, "nas"},
                            {"example.unknowntld", "unknowntld", "example.unknowntld"},
                        });
    EXPECT_FALSE(shared.sameSite("alice.github.io", "bob.github.io"));
    EXPECT_FALSE(shared.sameSite("a.bar.kawasaki.jp", "a.baz.kawasaki.jp"));
    EXPECT_TRUE(shared.sameSite("www.bbc.co.uk", "news.bbc.co.uk"));
    EXPECT_FALSE(shared.sameSite("bbc.co.uk", "itv.co.uk"));
}

TEST(DomainMatcher, TellsSitesApartUnderAnInternationalisedSuffixInEitherForm) {
    const DomainMatcher& shared = DomainMatcher::shared();
    ASSERT_TRUE(shared.rules().contains("公司.cn"));
    ASSERT_EQ(punycode("公司.cn"), "xn--55qx5d.cn");
    // A host keeps the spelling it arrived in: a punycode host reports the punycode suffix and a
    // Unicode host the Unicode one, both lower-cased.
    expectCases(shared, {
                            {"shop.xn--55qx5d.cn", "xn--55qx5d.cn", "shop.xn--55qx5d.cn"},
                            {"www.Shop.XN--55QX5D.cn", "xn--55qx5d.cn", "shop.xn--55qx5d.cn"},
                            {"shop.公司.cn", "公司.cn", "shop.公司.cn"},
                            {"A.AÉROPORT.CI", "aéroport.ci", "a.aéroport.ci"},  // Unicode lower-casing
                        });
    EXPECT_FALSE(shared.sameSite("shop.xn--55qx5d.cn", "bank.xn--55qx5d.cn"));
    EXPECT_FALSE(shared.sameSite("shop.公司.cn", "bank.公司.cn"));

    // Every internationalised ordinary rule is a public suffix in its punycode form too.
    for (const std::string& token : systemListTokens()) {
        // Exceptions and wildcards are skipped because "site." prefixed to them would not give a
        // suffix equal to the converted rule.
        if (isASCII(token) || token.starts_with("!") || token.starts_with("*.")) continue;
        std::string ascii = punycode(token);
        EXPECT_EQ(shared.publicSuffix("site." + ascii), ascii) << token;
    }
}

TEST(DomainMatcher, CompilerAddsPunycodeFormsAndRefusesRulesItCannotConvert) {
    test::TempDir folder;
    // Writes the list to a temporary file and runs the compiler on it with input and output paths,
    // discarding its stderr; the exit status from std::system is the result, 0 on success.
    auto compile = [&](const std::string& list) {
        std::ofstream(folder / "list.dat", std::ios::binary) << list;
        std::string command = std::string(DROVANE_PSL_COMPILER) + " '" + (folder / "list.dat").string() + "' '" +
                              (folder / "out.cpp").string() + "' 2>/dev/null";
        return std::system(command.c_str());
    };
    // The generated source is expected to hold each rule lower-cased as a string literal ending in
    // an escaped newline, except the last, with each non-ASCII rule in its converted form and its
    // mark kept.
    ASSERT_EQ(compile("// c\r\nCOM\r\n*.ÉT.example // x\r\n!WÉB.ét.example\r\n"), 0);
    std::stringstream generated;
    generated << std::ifstream(folder / "out.cpp").rdbuf();
    EXPECT_NE(generated.str().find("\"com\\012\""), std::string::npos);
    EXPECT_NE(generated.str().find("\"*.xn--t-9fa.example\\012\""), std::string::npos);
    EXPECT_NE(generated.str().find("\"!xn--wb-bja.xn--t-9fa.example\""), std::string::npos);

    // The compiler must fail on a rule that is not valid UTF-8 and on a list with no rules at all.
    EXPECT_NE(compile("com\nbad\xFF.example\n"), 0);
    EXPECT_NE(compile("// nothing but comments\n"), 0);
}

TEST(DomainMatcher, SharedIsBuiltOnceUnderConcurrentFirstUse) {
    constexpr int threadCount = 16;
    // The latch releases all 16 threads at once, so their first calls to shared() overlap as
    // closely as possible.
    std::latch start(threadCount);
    std::vector<const DomainMatcher*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &DomainMatcher::shared();
        });
    for (auto& thread : threads) thread.join();
    // Every thread must have seen the same object, with the same rule set inside it.
    for (const DomainMatcher* matcher : seen) {
        EXPECT_EQ(matcher, &DomainMatcher::shared());
        EXPECT_EQ(&matcher->rules(), &DomainMatcher::shared().rules());
    }
    EXPECT_GT(DomainMatcher::shared().ruleCount(), 0u);
}
