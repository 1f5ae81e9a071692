/*
 * Tests RemoteDraft, the editable text behind a sync method's form, for each kind. The tests cover
 * when the text counts as complete, what commit turns it into, the draft rebuilt from a stored
 * RemoteConfig, equality including the secret, and naming kinds by their raw values. Expected
 * configurations are built from their fields by the helpers below, so every normalisation shows up
 * as a visible difference between typed text and committed value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Settings/RemoteDraft.h"

using namespace drovane;
using Backend = RemoteDraft::Backend;

namespace {

// Sets the kind first, then lets the lambda fill only the fields a case needs, so each case stays
// one expression.
RemoteDraft draftOf(Backend backend, const std::function<void(RemoteDraft&)>& fill) {
    RemoteDraft draft;
    draft.backend = backend;
    fill(draft);
    return draft;
}

// Arguments are positional: owner, repository name, branch, prefix, in that order.
GitHubRepo repository(std::string owner, std::string name, std::string branch, std::string prefix) {
    GitHubRepo repo;
    repo.owner = std::move(owner);
    repo.name = std::move(name);
    repo.branch = std::move(branch);
    repo.prefix = std::move(prefix);
    return repo;
}

GitConfig gitRepository(std::string url, std::string branch, std::string prefix) {
    GitConfig git;
    git.url = std::move(url);
    git.branch = std::move(branch);
    git.prefix = std::move(prefix);
    return git;
}

// Arguments are positional: endpoint, region, bucket name, prefix, access key ID. No secret is
// set.
S3Config bucket(std::string endpoint, std::string region, std::string name, std::string prefix, std::string key) {
    S3Config s3;
    s3.endpoint = std::move(endpoint);
    s3.region = std::move(region);
    s3.bucket = std::move(name);
    s3.prefix = std::move(prefix);
    s3.accessKeyID = std::move(key);
    return s3;
}

}  // namespace

// Completeness reads the raw text; commit normalises it. Expected configurations are spelled out field by field, so
// a wrong normalisation shows as a difference here rather than being repeated by the store constructors.
TEST(RemoteDraft, CompletenessAndCommitForEveryKind) {
    // The expected expansion of "~" in a folder path: "~/Sync/Vault" must commit as this value
    // followed by "/Sync/Vault".
    const std::string home = std::getenv("HOME");
    const struct {
        const char* name;
        RemoteDraft draft;
        bool complete;
        // Traced examples from the cases: GitHub with an empty branch commits "main"; prefix
        // "/team/ " loses its blanks and leading slash and keeps one trailing slash, as "team/";
        // Git prefix "v" becomes "v/"; an empty or relative folder path resolves against the
        // current directory.
        std::optional<RemoteConfig> committed;  // none: not pinned
    } cases[] = {
        {"the default draft", RemoteDraft(), true, RemoteConfig::off()},
        {"off keeps the other kinds' text out", draftOf(Backend::off, [](auto& d) { d.owner = "ada"; }), true,
         RemoteConfig::off()},

        {"a folder below the home folder", draftOf(Backend::folder, [](auto& d) { d.folderPath = "~/Sync/Vault"; }),
         true, RemoteConfig::folder(home + "/Sync/Vault")},
        {"a folder written with a trailing slash",
         draftOf(Backend::folder, [](auto& d) { d.folderPath = "/srv/vault/"; }), true,
         RemoteConfig::folder("/srv/vault")},
        {"a folder without a path", draftOf(Backend::folder, [](auto&) {}), false,
         RemoteConfig::folder(std::filesystem::current_path())},
        {"a relative folder", draftOf(Backend::folder, [](auto& d) { d.folderPath = "Sync"; }), true,
         RemoteConfig::folder(std::filesystem::current_path() / "Sync")},

        {"GitHub without a repository", draftOf(Backend::github, [](auto& d) { d.owner = "ada"; }), false,
         std::nullopt},
        {"GitHub with owner and repository only",
         draftOf(Backend::github, [](auto& d) { d.owner = "ada", d.repo = "vault", d.branch = ""; }), true,
         RemoteConfig::github(repository("ada", "vault", "main", ""))},
        {"GitHub with blanks and slashes around owner and prefix",
         draftOf(Backend::github,
                 [](auto& d) { d.owner = " ada\t", d.repo = "vault", d.branch = "dev", d.prefix = "/team/ "; }),
         true, RemoteConfig::github(repository("ada", "vault", "dev", "team/"))},

        {"Git over SSH",
         draftOf(Backend::git, [](auto& d) { d.gitURL = " git@example.org:you/vault.git\n", d.prefix = "v"; }), true,
         RemoteConfig::git(gitRepository("git@example.org:you/vault.git", "main", "v/"))},
        {"Git with an address that is an option", draftOf(Backend::git, [](auto& d) { d.gitURL = "-oProxy=x"; }), false,
         std::nullopt},
        {"Git through a remote helper", draftOf(Backend::git, [](auto& d) { d.gitURL = "ext::sh -c x"; }), false,
         std::nullopt},
        {"Git with a blank inside the address",
         draftOf(Backend::git, [](auto& d) { d.gitURL = "git@example.org:you/my vault.git"; }), false, std::nullopt},
        {"Git with a user name in an https address",
         draftOf(Backend::git, [](auto& d) { d.gitURL = "https://ada@example.org/vault.git"; }), false, std::nullopt},
        {"Git with a branch that climbs",
         draftOf(Backend::git, [](auto& d) { d.gitURL = "git@example.org:v.git", d.branch = "a..b"; }), false,
         std::nullopt},
        {"Git without an address", draftOf(Backend::git, [](auto&) {}), false, std::nullopt},

        {"WebDAV",
         draftOf(Backend::webdav, [](auto& d) { d.davURL = "https://dav.example.org/v/", d.davUser = "ada"; }), true,
         RemoteConfig::webdav("https://dav.example.org/v/", "ada")},
        {"WebDAV without a scheme",
         draftOf(Backend::webdav, [](auto& d) { d.davURL = "dav.example.org/v/", d.davUser = "ada"; }), false,
         RemoteConfig::webdav(RemoteDraft::invalidAddress, "ada")},
        {"WebDAV without a user name",
         draftOf(Backend::webdav, [](auto& d) { d.davURL = "https://dav.example.org/v/"; }), false,
         RemoteConfig::webdav("https://dav.example.org/v/", "")},
        {"WebDAV with blanks around the address",
         draftOf(Backend::webdav, [](auto& d) { d.davURL = " https://dav.example.org/v/\t", d.davUser = " ada"; }),
         false, RemoteConfig::webdav("https://dav.example.org/v/", " ada")},
        {"WebDAV with an address that is none",
         draftOf(Backend::webdav, [](auto& d) { d.davURL = "https://", d.davUser = "ada"; }), false,
         RemoteConfig::webdav(RemoteDraft::invalidAddress, "ada")},

        {"S3 without a region",
         draftOf(Backend::s3,
                 [](auto& d) {
                     // Fields are assigned in one comma expression. The bucket's blanks are
                     // trimmed on commit, and the missing region commits as "us-east-1".
                     d.s3Endpoint = "https://s3.eu-west-1.amazonaws.com", d.s3Bucket = " vault ",
                     d.s3AccessKey = "AKIA1", d.prefix = "/team/";
                 }),
         true, RemoteConfig::s3(bucket("https://s3.eu-west-1.amazonaws.com", "us-east-1", "vault", "team/", "AKIA1"))},
        {"S3 without an access key",
         draftOf(Backend::s3, [](auto& d) { d.s3Endpoint = "https://r2.example.com", d.s3Bucket = "vault"; }), false,
         std::nullopt},
        {"S3 with an endpoint without a host",
         draftOf(Backend::s3, [](auto& d) { d.s3Endpoint = "r2.example.com", d.s3Bucket = "v", d.s3AccessKey = "k"; }),
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Completeness is judged on the raw text. For example, WebDAV with blanks around the
        // address is incomplete, yet its commit trims the address and keeps the user's leading
        // blank as typed.
        EXPECT_EQ(c.draft.isComplete(), c.complete);
        // Incomplete drafts commit too (the pages only never save them).
        if (c.committed) EXPECT_EQ(c.draft.commit().encoded(), c.committed->encoded());
    }
}

// Each stored method must rebuild exactly the draft a user would type, and that draft must commit
// back to an equal config.
TEST(RemoteDraft, AStoredMethodComesBackInItsNormalisedFormWithoutASecret) {
    const struct {
        const char* name;
        RemoteConfig config;
        RemoteDraft shown;
    } cases[] = {
        {"off", RemoteConfig::off(), RemoteDraft()},
        {"folder", RemoteConfig::folder("/srv/vault"),
         draftOf(Backend::folder, [](auto& d) { d.folderPath = "/srv/vault"; })},
        {"GitHub", RemoteConfig::github(repository("ada", "vault", "dev", "team/")),
         draftOf(Backend::github,
                 [](auto& d) { d.owner = "ada", d.repo = "vault", d.branch = "dev", d.prefix = "team/"; })},
        {"Git", RemoteConfig::git(gitRepository("git@example.org:v.git", "trunk", "")),
         draftOf(Backend::git, [](auto& d) { d.gitURL = "git@example.org:v.git", d.branch = "trunk"; })},
        {"WebDAV", RemoteConfig::webdav("https://dav.example.org/remote.php/dav/files/ada/V/", "ada"),
         draftOf(Backend::webdav,
                 [](auto& d) { d.davURL = "https://dav.example.org/remote.php/dav/files/ada/V/", d.davUser = "ada"; })},
        {"S3", RemoteConfig::s3(bucket("https://r2.example.com", "auto", "vault", "v/", "AKIA1")),
         draftOf(Backend::s3,
                 [](auto& d) {
                     d.s3Endpoint = "https://r2.example.com", d.s3Region = "auto", d.s3Bucket = "vault",
                     d.prefix = "v/", d.s3AccessKey = "AKIA1";
                 })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteDraft shown(c.config);
        EXPECT_EQ(shown, c.shown);
        // The secret is never filled from a stored config, whatever the kind.
        EXPECT_EQ(shown.secret, "");
        EXPECT_EQ(shown.commit(), c.config);
    }
}

// The typed branch "" and prefix "team" commit as "main" and "team/", so the draft rebuilt from
// the commit differs from what was typed.
TEST(RemoteDraft, TypedTextThatIsNotYetNormalisedDiffersFromTheDraftOfWhatItCommits) {
    const RemoteDraft typed =
        draftOf(Backend::github, [](auto& d) { d.owner = "ada", d.repo = "vault", d.branch = "", d.prefix = "team"; });
    const RemoteDraft stored(typed.commit());
    EXPECT_NE(stored, typed);
    EXPECT_EQ(stored.branch, "main");
    EXPECT_EQ(stored.prefix, "team/");
    // Once normalised, a draft round-trips through commit unchanged.
    EXPECT_EQ(RemoteDraft(stored.commit()), stored);
}

// The GitHub fields survive a switch to S3 and back, and the prefix typed once serves both kinds.
TEST(RemoteDraft, SwitchingTheKindKeepsWhatWasTypedAndThePrefixIsShared) {
    RemoteDraft draft = draftOf(Backend::github, [](auto& d) { d.owner = "ada", d.repo = "vault", d.prefix = "v"; });
    const RemoteDraft before = draft;
    draft.backend = Backend::s3;
    // GitHub's prefix "v" commits as the S3 prefix "v/".
    ASSERT_EQ(draft.commit().payload<S3Config>()->prefix, "v/");
    draft.backend = Backend::github;
    // Switching back restores the draft exactly, so no typed field was cleared.
    EXPECT_EQ(draft, before);
}

// Two drafts that differ only in the secret are unequal, so typing a secret alone changes the
// draft.
TEST(RemoteDraft, TheSecretTakesPartInEquality) {
    RemoteDraft typed;
    typed.secret = "app password";
    EXPECT_NE(typed, RemoteDraft());
}

TEST(RemoteDraft, KindsAreNamedByTheirExactRawValues) {
    for (Backend backend : RemoteDraft::allBackends)
        EXPECT_EQ(RemoteDraft::backendNamed(RemoteDraft::rawValue(backend)), backend);
    // Near misses are rejected: a different case, a trailing blank, an empty string and an unknown
    // word all give no kind.
    for (const char* other : {"Off", "github ", "", "S3", "ssh"})
        EXPECT_EQ(RemoteDraft::backendNamed(other), std::nullopt) << other;
}
