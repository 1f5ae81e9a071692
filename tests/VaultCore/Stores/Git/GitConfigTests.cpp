#include <gtest/gtest.h>

#include "Sync/GitConfig.h"

using namespace drovane;

namespace {

struct Normalised {
    const char* url;
    const char* branch;
    const char* prefix;
    const char* expectedBranch;
    const char* expectedPrefix;
};

TEST(GitConfig, NormalisesAddressBranchAndPrefix) {
    const std::vector<Normalised> cases{
        {" https://example.com/v.git\n", "main", "", "main", ""},
        {"https://example.com/v.git", "", "/", "main", ""},
        {"https://example.com/v.git", "  ", "", "main", ""},
        {"https://example.com/v.git", " \tvault\t ", "vaults/me", "vault", "vaults/me/"},
        {"https://example.com/v.git", "main", " //vaults/me/ /", "main", "vaults/me/"},
        {"\r\n https://example.com/v.git \t", "main", "me", "main", "me/"},
        // Only blanks and tabs are trimmed from a branch: the line feed stays, and makes it invalid.
        {"https://example.com/v.git", "main\n", "", "main\n", ""},
    };
    for (const Normalised& c : cases) {
        GitConfig config(c.url, c.branch, c.prefix);
        EXPECT_EQ(config.url, "https://example.com/v.git") << c.url;
        EXPECT_EQ(config.branch, c.expectedBranch) << c.branch;
        EXPECT_EQ(config.prefix, c.expectedPrefix) << c.prefix;
    }
    EXPECT_FALSE(GitConfig("https://example.com/v.git", "main\n", "").isValid());
}

struct Validity {
    const char* url;
    const char* branch;
    const char* prefix;
    bool valid;
};

TEST(GitConfig, ValidityRules) {
    const std::vector<Validity> cases{
        {"https://example.com/me/vault.git", "main", "", true},
        {"ssh://git@example.com/me/vault.git", "main", "", true},
        {"git@example.com:me/vault.git", "main", "", true},
        {"file:///srv/vault.git", "main", "", true},
        {"https://example.com/v.git", "main", "my vaults/", true},  // blanks are allowed in a prefix
        {"https://user:secret@example.com/v.git", "main", "", false},
        {"https://user@example.com/v.git", "main", "", false},
        {"HTTP://user@example.com/v.git", "main", "", false},
        {"https://:secret@example.com/v.git", "main", "", false},
        {"", "main", "", false},
        {"-uhttps://example.com/v.git", "main", "", false},
        {"ext::sh -c touch% /tmp/x", "main", "", false},
        {"example.com::v.git", "main", "", false},
        {"https://example.com/my vault.git", "main", "", false},
        {"https://example.com/my\tvault.git", "main", "", false},
        {"https://example.com/v\x01.git", "main", "", false},
        {"https://example.com/v\u200B.git", "main", "", false},  // a format character
        {"https://example.com/v\u00A0.git", "main", "", false},  // a no-break space
        {"https://example.com/v\xff.git", "main", "", false},    // not UTF-8
        {"https://example.com/v.git", "-main", "", false},
        {"https://example.com/v.git", "a..b", "", false},
        {"https://example.com/v.git", "my branch", "", false},
        {"https://example.com/v.git", "main", "../elsewhere/", false},
        {"https://example.com/v.git", "main", "a/../b/", false},
        {"https://example.com/v.git", "main", "-x/", false},
    };
    for (const Validity& c : cases) {
        GitConfig config = GitConfig::fromJSON({{"url", c.url}, {"branch", c.branch}, {"prefix", c.prefix}});
        EXPECT_EQ(config.isValid(), c.valid) << c.url << " | " << c.branch << " | " << c.prefix;
    }
}

TEST(GitConfig, JSONKeepsStoredValuesAndNeedsEveryMember) {
    GitConfig config = GitConfig::fromJSON({{"url", " u "}, {"branch", ""}, {"prefix", "/p"}});
    EXPECT_EQ(config.url, " u ");
    EXPECT_EQ(config.branch, "");
    EXPECT_EQ(config.prefix, "/p");
    EXPECT_EQ(GitConfig::fromJSON(config.toJSON()), config);
    EXPECT_EQ(GitConfig("git@h:r", "dev", "a").toJSON(),
              JSONCoding::JSON({{"url", "git@h:r"}, {"branch", "dev"}, {"prefix", "a/"}}));

    EXPECT_THROW(GitConfig::fromJSON({{"url", "u"}, {"branch", "main"}}), JSONCoding::Error);
    EXPECT_THROW(GitConfig::fromJSON({{"url", "u"}, {"branch", 3}, {"prefix", ""}}), JSONCoding::Error);
}

}  // namespace
