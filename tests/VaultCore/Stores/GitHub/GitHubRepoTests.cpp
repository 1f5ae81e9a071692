/*
 * Exercises GitHubRepo in four ways: how its four-argument constructor normalises a typed owner,
 * name, branch and prefix; how JSON encodes and decodes the members without normalising them; that
 * equality and hashing cover all four members; and which owner and repository names are refused as
 * unusable.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Sync/GitHubRepo.h"

using namespace drovane;

namespace {

TEST(GitHubRepo, NormalisesWhatTheUserTyped) {
    struct Case {
        const char *owner, *name, *branch, *prefix;
        GitHubRepo expected;  // owner, name, branch, prefix as kept
    };
    // Sets the members directly and skips the constructor's normalisation, so each expected repo
    // holds exactly the strings written in the table.
    auto kept = [](std::string owner, std::string name, std::string branch, std::string prefix) {
        GitHubRepo repo;
        repo.owner = std::move(owner);
        repo.name = std::move(name);
        repo.branch = std::move(branch);
        repo.prefix = std::move(prefix);
        return repo;
    };
    // Traced from the table: surrounding spaces and tabs go from owner and name, and an empty
    // branch becomes "main". The prefix loses surrounding spaces and slashes, doubled trailing
    // ones included, and gains one trailing slash unless nothing is left. So " /team/vault// "
    // keeps "team/vault/" and "/" keeps "".
    const Case cases[] = {
        {"  acme ", "vault\t", "", " /team/vault// ", kept("acme", "vault", "main", "team/vault/")},
        {"acme", "vault", "", "/", kept("acme", "vault", "main", "")},
        {"acme", "vault", "dev", "   ", kept("acme", "vault", "dev", "")},
        {"acme", "vault", " ", "items", kept("acme", "vault", " ", "items/")},  // a non-empty branch is kept
        {"acme\n", "\tvault", "feature/x", "a / b", kept("acme\n", "vault", "feature/x", "a / b/")},
    };
    for (const Case& c : cases) {
        GitHubRepo repo(c.owner, c.name, c.branch, c.prefix);
        EXPECT_EQ(repo, c.expected) << "owner [" << c.owner << "] prefix [" << c.prefix << "]";
    }
    EXPECT_EQ(GitHubRepo("  acme ", "vault\t", "", "").fullName(), "acme/vault");
}

TEST(GitHubRepo, JSONKeepsTheFourMembersAsStored) {
    GitHubRepo repo;
    repo.owner = " acme";  // decoding does not normalise
    repo.name = "vault";
    repo.branch = "";
    repo.prefix = "/odd";
    const auto json = repo.toJSON();
    EXPECT_EQ(json, JSONCoding::JSON::parse(R"({"owner":" acme","name":"vault","branch":"","prefix":"/odd"})"));
    EXPECT_EQ(GitHubRepo::fromJSON(json), repo);
}

// Each document lacks a member, has a null or a number where a string belongs, or is an array
// instead of an object.
TEST(GitHubRepo, JSONRequiresEveryMemberAsAString) {
    const char* documents[] = {
        R"({"name":"vault","branch":"main","prefix":""})",
        R"({"owner":"acme","name":"vault","branch":"main"})",
        R"({"owner":"acme","name":"vault","branch":null,"prefix":""})",
        R"({"owner":"acme","name":7,"branch":"main","prefix":""})",
        R"(["acme","vault","main",""])",
    };
    for (const char* document : documents)
        EXPECT_THROW(GitHubRepo::fromJSON(JSONCoding::JSON::parse(document)), JSONCoding::Error) << document;
}

TEST(GitHubRepo, EqualityAndHashCoverAllFourFields) {
    const GitHubRepo base("acme", "vault", "main", "p");
    std::unordered_set<GitHubRepo> set{base};
    // "p" and "p/" normalise to the same prefix, so the set finds the repo built with the slash.
    EXPECT_TRUE(set.count(GitHubRepo("acme", "vault", "main", "p/")));
    for (const GitHubRepo& other :
         {GitHubRepo("acme2", "vault", "main", "p"), GitHubRepo("acme", "vault2", "main", "p"),
          GitHubRepo("acme", "vault", "dev", "p"), GitHubRepo("acme", "vault", "main", "q")}) {
        EXPECT_NE(other, base);
        EXPECT_FALSE(set.count(other));
    }
}

TEST(GitHubRepo, NamesThatCouldLeaveTheirPathSegmentAreUnusable) {
    for (const char* name : {"acme", "my-org", "vault.old", "a.b.c", "_x", "Ünïcode"})
        EXPECT_TRUE(GitHubRepo::isUsableName(name)) << name;
    // Refused: empty names, dot segments, slashes, "..", and control characters including newline,
    // tab and DEL. Non-ASCII letters pass.
    for (const char* name : {"", ".", "..", "a/b", "../user", "a..b", "vault\n", "va\tult", "x\x7f"})
        EXPECT_FALSE(GitHubRepo::isUsableName(name)) << name;
    EXPECT_FALSE(GitHubRepo("acme", "vault/../../user", "", "").hasUsableNames());
    EXPECT_FALSE(GitHubRepo("..", "vault", "", "").hasUsableNames());
    EXPECT_TRUE(GitHubRepo("acme", "vault", "", "").hasUsableNames());
}

}  // namespace
