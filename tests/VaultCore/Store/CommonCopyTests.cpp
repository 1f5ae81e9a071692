#include <gtest/gtest.h>

#include <map>

#include "Model/ItemFile.h"
#include "Store/CommonCopy.h"

namespace drovane {
namespace {

// A 40-digit identifier made of one repeated character, and a run of them.
std::string id(char c) { return std::string(40, c); }
std::vector<std::string> ids(const std::string& chars) {
    std::vector<std::string> all;
    for (char c : chars) all.push_back(id(c));
    return all;
}

// The record of a copy made on the remote's chain keeps that chain in front, so that a copy this computer alone held
// (a merge whose publish was refused) falls off first, and a copy many merges later still names the ones the remote
// held.
TEST(CommonCopy, AMergeNamesTheRemoteChainBeforeItsOwnCopies) {
    struct Case {
        const char* name;
        std::optional<std::string> local;
        std::string localNamed, remoteNamed, expected;
    };
    const Case cases[] = {
        {"the local copy went through the remote", id('l'), "ab", "cd", "rcdlab"},
        {"the local copy is nobody else's", std::nullopt, "ab", "cd", "rcdab"},
        {"both name the same copies", id('l'), "cd", "cd", "rcdl"},
        {"the remote chain fills the record", id('l'), "ab", "cdefghijk", "rcdefghijk"},
        {"the remote chain leaves one place", id('l'), "ab", "cdefghij", "rcdefghijl"},
        {"a record longer than the cap", std::nullopt, "", "cdefghijkmn", "rcdefghijk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonCopy::namedByMerge(id('r'), ids(c.remoteNamed), c.local, ids(c.localNamed)), ids(c.expected))
            << c.name;
    EXPECT_EQ(ids("rcdefghijk").size(), ItemFile::madeFromCap);
}

TEST(CommonCopy, ASaveNamesTheCopyItReplacedWhenOthersMayHoldIt) {
    EXPECT_EQ(CommonCopy::namedBySave(id('s'), ids("ab")), ids("sab"));
    EXPECT_EQ(CommonCopy::namedBySave(std::nullopt, ids("ab")), ids("ab"));
    EXPECT_EQ(CommonCopy::namedBySave(id('a'), ids("ab")), ids("ab"));
    EXPECT_EQ(CommonCopy::namedBySave(id('s'), ids("abcdefghijk")), ids("sabcdefghi"));
}

// Which copy two copies merge against: one both name, else one this computer knows the remote path held and the
// local copy was made on, however many copies ago the remote's record stopped naming it.
TEST(CommonCopy, ChoosesACopyBothHeld) {
    // The kept copies and their versions; 'z' is not kept.
    const std::map<std::string, uint64_t> kept{{id('a'), 3}, {id('b'), 5}, {id('s'), 7}, {id('t'), 8}, {id('u'), 5}};
    const CommonCopy::KeptVersion version = [&](const std::string& sha) -> std::optional<uint64_t> {
        auto found = kept.find(sha);
        if (found == kept.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        const char* name;
        std::string localNamed, remoteNamed;
        std::optional<char> recorded;
        std::string taken;
        std::optional<char> expected;
    };
    const Case cases[] = {
        {"the newest both name", "ab", "ba", std::nullopt, "", 'b'},
        {"the newest both name that is kept", "zab", "za", std::nullopt, "", 'a'},
        {"of equal versions, the one the local record names first", "ub", "bu", std::nullopt, "", 'u'},
        {"both name one: the recorded copy does not outrank it", "as", "a", 's', "", 'a'},
        {"none both name: the recorded copy the local one was made on", "sab", "cdefghijkm", 's', "", 's'},
        {"none both name: a copy a sync under way took from the path", "tsa", "cd", 's', "t", 't'},
        {"none both name: the newest of those the local copy names", "st", "cd", 's', "t", 't'},
        {"the recorded copy the local copy was not made on", "ab", "cd", 's', "", std::nullopt},
        {"the recorded copy is not kept", "zab", "cd", 'z', "", std::nullopt},
        {"no copy known at the path", "ab", "cd", std::nullopt, "", std::nullopt},
        {"the local copy names nothing, the remote copy names others", "", "cd", 's', "", std::nullopt},
        {"older programs wrote both", "", "", 's', "", 's'},
        {"older programs wrote both, the recorded copy not kept", "", "", 'z', "", std::nullopt},
        {"an older program wrote the remote copy", "sa", "", 's', "", 's'},
    };
    for (const Case& c : cases) {
        CommonCopy::HeldAtPath held;
        if (c.recorded) held.recorded = id(*c.recorded);
        held.taken = ids(c.taken);
        std::optional<std::string> expected;
        if (c.expected) expected = id(*c.expected);
        EXPECT_EQ(CommonCopy::choose(ids(c.localNamed), ids(c.remoteNamed), held, version), expected) << c.name;
    }
}

}  // namespace
}  // namespace drovane
