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

// Which copy two copies an older program wrote merge against: one both name, and no other. A copy this computer knows
// the remote path held proves nothing of a remote copy that does not name it: the remote may have been put back since.
TEST(CommonCopy, ChoosesACopyBothHeldWhereNeitherCarriesAVector) {
    // The kept copies and their versions; 'z' is not kept.
    const std::map<std::string, uint64_t> kept{{id('a'), 3}, {id('b'), 5}, {id('s'), 7}, {id('t'), 8}, {id('u'), 5}};
    const CommonCopy::KeptCopy keptCopy = [&](const std::string& sha) -> std::optional<CommonCopy::Kept> {
        auto found = kept.find(sha);
        if (found == kept.end()) return std::nullopt;
        return CommonCopy::Kept{found->second, std::nullopt};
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
        {"none both name: not the recorded copy the local one was made on", "sab", "cdefghijkm", 's', "", std::nullopt},
        {"none both name: not a copy a sync under way took from the path", "tsa", "cd", 's', "t", std::nullopt},
        {"the recorded copy both name", "sab", "cs", 's', "", 's'},
        {"a copy a sync under way took, both name", "tsa", "ct", 's', "t", 't'},
        {"the recorded copy the local copy was not made on", "ab", "cd", 's', "", std::nullopt},
        {"the recorded copy is not kept", "zab", "cd", 'z', "", std::nullopt},
        {"no copy known at the path", "ab", "cd", std::nullopt, "", std::nullopt},
        {"the local copy names nothing, the remote copy names others", "", "cd", 's', "", std::nullopt},
        {"neither names a copy: not the recorded one", "", "", 's', "", std::nullopt},
        {"neither names a copy, the recorded copy not kept", "", "", 'z', "", std::nullopt},
        {"the remote copy names none: not the recorded one the local copy names", "sa", "", 's', "", std::nullopt},
    };
    for (const Case& c : cases) {
        CommonCopy::HeldAtPath held;
        if (c.recorded) held.recorded = id(*c.recorded);
        held.taken = ids(c.taken);
        std::optional<std::string> expected;
        if (c.expected) expected = id(*c.expected);
        EXPECT_EQ(CommonCopy::choose({ids(c.localNamed), std::nullopt}, {ids(c.remoteNamed), std::nullopt}, held, {},
                                     keptCopy),
                  expected)
            << c.name;
    }
}

// A vector of writers 1, 2, 3 with the given counts (0: absent).
VersionVector seen(uint32_t one, uint32_t two = 0, uint32_t three = 0) {
    VersionVector vector;
    for (auto [writer, count] : {std::pair{1u, one}, {2u, two}, {3u, three}})
        if (count) vector.counts[writer] = count;
    return vector;
}

// Copies that carry vectors merge against the newest kept copy both have seen, however far back their records name
// copies; a copy this computer last saw at the path counts only when the remote's copy has seen it, as a remote put
// back from a backup, reset, or kept by a file-syncing service may hold a copy that never did.
TEST(CommonCopy, ChoosesTheNewestKeptCopyBothHaveSeen) {
    // 'p' is the copy a remote was put back to, 's' a later one this computer synced, 'o' an older one, 'c' a copy
    // made beside 's'.
    const std::map<std::string, CommonCopy::Kept> kept{
        {id('o'), {2, seen(1)}}, {id('p'), {4, seen(2)}}, {id('s'), {7, seen(5)}}, {id('c'), {6, seen(2, 1)}}};
    const CommonCopy::KeptCopy keptCopy = [&](const std::string& sha) -> std::optional<CommonCopy::Kept> {
        auto found = kept.find(sha);
        if (found == kept.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        const char* name;
        CommonCopy::Records local, remote;
        std::optional<char> recorded;
        std::optional<char> expected;
    };
    const Case cases[] = {
        {"the recorded copy, which the remote copy has seen many copies later",
         {ids("s"), seen(6)},
         {ids("xyz"), seen(9, 0, 4)},
         's',
         's'},
        {"the remote was put back: not the recorded copy, but the one it was put back to",
         {ids("sp"), seen(6)},
         {{}, seen(2, 0, 1)},
         's',
         'p'},
        {"the one both have seen, though neither names it", {{}, seen(6)}, {{}, seen(4, 0, 1)}, std::nullopt, 'p'},
        {"of two common copies, the one that has seen the other",
         {ids("os"), seen(6)},
         {ids("o"), seen(5, 0, 1)},
         's',
         's'},
        {"copies made beside each other are no common copy of a third",
         {ids("c"), seen(2, 2)},
         {{}, seen(5, 0, 1)},
         std::nullopt,
         'p'},
        {"a remote copy that has seen none of them", {ids("sp"), seen(6)}, {{}, seen(0, 0, 1)}, 's', std::nullopt},
        {"an older program's remote copy: not the recorded copy, which it does not name",
         {ids("sp"), seen(6)},
         {ids("x"), std::nullopt},
         's',
         std::nullopt},
        {"an older program's remote copy: the copy both name",
         {ids("sp"), seen(6)},
         {ids("xp"), std::nullopt},
         's',
         'p'},
    };
    for (const Case& c : cases) {
        CommonCopy::HeldAtPath held;
        if (c.recorded) held.recorded = id(*c.recorded);
        std::optional<std::string> expected;
        if (c.expected) expected = id(*c.expected);
        EXPECT_EQ(CommonCopy::choose(c.local, c.remote, held, ids("opsc"), keptCopy), expected) << c.name;
    }
}

}  // namespace
}  // namespace drovane
