/*
 * Checks RemoteConfig across its kinds. It covers round trips through its own JSON and through a
 * vault's local secret, and the exact stored shape. It also checks that malformed or unreadable
 * stored text loads as off, the display and credential names, and which kinds build a store with
 * or without a credential. The last test shows that turning sync off leaves a credential in place.
 * Tests share the everyKind table and OpenVault, a fresh vault in a temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Store/VaultStore.h"
#include "Support/ErrorChecks.h"
#include "Support/SyncErrorPrinting.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/GitStore.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncError.h"
#include "Sync/WebDAVStore.h"

using namespace drovane;
using test::syncErrorOf;

namespace {

const GitHubRepo repo("acme", "vault", "main", "team");
const GitConfig gitConfig("git@example.org:acme/vault.git", "main", "");
const S3Config s3Config("https://s3.example.org", "eu-west-1", "acme-vault", "drovane", "AKIDEXAMPLE");

// Tests below pick entries by index (1 folder, 2 github, 3 git, 4 webdav, 5 s3), so reordering
// this table changes what they check.
const RemoteConfig everyKind[] = {
    RemoteConfig::off(),
    RemoteConfig::folder("/home/ada/Sync/My Vault"),
    RemoteConfig::github(repo),
    RemoteConfig::git(gitConfig),
    RemoteConfig::webdav("https://dav.example.org/remote.php/dav/files/ada/vault/", "ada"),
    RemoteConfig::s3(s3Config),
};

struct OpenVault {
    test::TempDir folder;
    // Members are built in order, so the folder exists before the vault is made in it; on
    // destruction the store is released before the folder is removed.
    std::shared_ptr<VaultStore> store = test::makeVault(folder / "vault");
};

}  // namespace

TEST(RemoteConfig, EveryKindSurvivesTheVaultAndItsOwnJSON) {
    OpenVault vault;
    for (const RemoteConfig& config : everyKind) {
        SCOPED_TRACE(config.displayName());
        // Two round trips per kind: encode and decode in memory, then persist and load through the
        // vault, each compared with operator==.
        EXPECT_EQ(RemoteConfig::decode(config.encoded()), config);
        config.persist(*vault.store);
        EXPECT_EQ(RemoteConfig::load(*vault.store), config);
    }
}

TEST(RemoteConfig, TheStoredFormHasOneMemberNamedAfterTheKind) {
    // Parsed JSON is compared rather than text, so key order and spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(RemoteConfig::off().encoded()), nlohmann::json::parse(R"({"off":{}})"));
    // The folder path is stored as a file URL under "_0", with its space escaped as %20.
    EXPECT_EQ(nlohmann::json::parse(everyKind[1].encoded()),
              nlohmann::json::parse(R"({"folder":{"_0":"file:///home/ada/Sync/My%20Vault"}})"));
    EXPECT_EQ(nlohmann::json::parse(RemoteConfig::webdav("https://dav.example.org/v/", "ada").encoded()),
              nlohmann::json::parse(R"({"webdav":{"url":"https://dav.example.org/v/","username":"ada"}})"));
    // The prefix given as "team" is stored as "team/".
    EXPECT_EQ(
        nlohmann::json::parse(everyKind[2].encoded()),
        nlohmann::json::parse(R"({"github":{"_0":{"owner":"acme","name":"vault","branch":"main","prefix":"team/"}}})"));
    EXPECT_EQ(nlohmann::json::parse(everyKind[5].encoded())["s3"]["_0"]["accessKeyID"], "AKIDEXAMPLE");
}

TEST(RemoteConfig, StoredTextIsReadOnlyInItsExactShapeAndAnythingElseLoadsAsOff) {
    const struct {
        const char* text;
        RemoteConfig expected;
    } cases[] = {
        {R"({"git":{"_0":{"url":"https://example.org/v.git","branch":"b","prefix":""}}})",
         RemoteConfig::git(GitConfig("https://example.org/v.git", "b", ""))},
        {R"({"note":1,"folder":{"_0":"file:///srv/vault/","extra":true}})", RemoteConfig::folder("/srv/vault/")},
        {R"({"off":{"ignored":1}})", RemoteConfig::off()},
        {R"({"webdav":{"url":"http://localhost:8080/dav/","username":"","more":[]}})",
         RemoteConfig::webdav("http://localhost:8080/dav/", "")},
        // Decoding errors: no case member, two, a payload that is no object, a missing, mistyped or unusable member.
        {R"({})", RemoteConfig::off()},
        {R"({"folder":{"_0":"file:///a"},"git":{"_0":{"url":"u","branch":"b","prefix":""}}})", RemoteConfig::off()},
        {R"({"folder":"file:///a"})", RemoteConfig::off()},
        {R"({"webdav":{"url":"https://dav.example.org/"}})", RemoteConfig::off()},
        {R"({"webdav":{"url":"not a url","username":"ada"}})", RemoteConfig::off()},
        {R"({"github":{"_0":{"owner":"acme","name":7,"branch":"main","prefix":""}}})", RemoteConfig::off()},
        {R"({"folder":{"_0":"https://example.org/vault"}})", RemoteConfig::off()},
        {R"(["folder"])", RemoteConfig::off()},
        {R"(not json)", RemoteConfig::off()},
    };
    OpenVault vault;
    // Each text is written straight into the local secret and loaded. The first four show that
    // unknown members at either level are ignored; every other case loads as off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vault.store->setLocalSecret(RemoteConfig::storageName, c.text);
        EXPECT_EQ(RemoteConfig::load(*vault.store), c.expected);
    }
    // decode itself throws on two case members; load turns the same failure into off.
    EXPECT_THROW(RemoteConfig::decode(R"({"folder":{"_0":"file:///a"},"s3":{}})"), JSONCoding::Error);
}

TEST(RemoteConfig, AnUnreadableStoredConfigurationLoadsAsOff) {
    OpenVault vault;
    RemoteConfig::folder("/srv/vault").persist(*vault.store);
    // Overwrites the stored file's bytes directly; the temporary ofstream closes before load reads
    // it.
    std::ofstream(vault.folder / "vault" / (std::string(RemoteConfig::storageName) + ".local")) << "garbage";
    EXPECT_EQ(RemoteConfig::load(*vault.store), RemoteConfig::off());
    vault.store->lock();
    // Even with the vault locked, load answers off rather than throwing, unlike resolveSecret
    // below.
    EXPECT_EQ(RemoteConfig::load(*vault.store), RemoteConfig::off());
}

TEST(RemoteConfig, DisplayNamesAndCredentialNames) {
    const struct {
        RemoteConfig config;
        std::string displayName;
        std::optional<std::string_view> secretName;
    } cases[] = {
        {RemoteConfig::off(), "Off", std::nullopt},
        {RemoteConfig::folder("/home/ada/Sync/My Vault"), "Folder: My Vault", std::nullopt},
        {RemoteConfig::folder("/home/ada/Sync/Vault/"), "Folder: Vault", std::nullopt},
        {RemoteConfig::folder("/"), "Folder: /", std::nullopt},
        {RemoteConfig::github(repo), "GitHub: acme/vault", "github-token"},
        {RemoteConfig::git(gitConfig), "Git: git@example.org:acme/vault.git", std::nullopt},
        {RemoteConfig::webdav("https://Dav.Example.org:8443/v/", "ada"), "WebDAV: dav.example.org", "webdav-password"},
        {RemoteConfig::webdav("file:///srv/dav", "ada"), "WebDAV: file:///srv/dav", "webdav-password"},
        {RemoteConfig::s3(s3Config), "S3: acme-vault", "s3-secret-key"},
    };
    // Folder names show the last path component with a trailing slash dropped, and "/" stays
    // whole. WebDAV shows the host lowercased without its port, but a file URL whole. Kinds that
    // need no credential have no secretName.
    for (const auto& c : cases) {
        EXPECT_EQ(c.config.displayName(), c.displayName);
        EXPECT_EQ(c.config.secretName(), c.secretName) << c.displayName;
    }
}

TEST(RemoteConfig, MethodsThatNeedACredentialRefuseToBuildWithoutOne) {
    const RemoteConfig needy[] = {everyKind[2], everyKind[4], everyKind[5]};
    for (const RemoteConfig& config : needy) {
        // An absent secret and an empty one are both missing, giving missingToken.
        for (const std::optional<std::string>& secret : {std::optional<std::string>(), std::optional<std::string>("")})
            EXPECT_EQ(syncErrorOf([&] { config.makeStore(secret); }), SyncError::missingToken())
                << config.displayName();
        EXPECT_NE(config.makeStore("s3cret"), nullptr) << config.displayName();
    }
    // Off refuses as notConfigured even when a secret is given.
    EXPECT_EQ(syncErrorOf([] { RemoteConfig::off().makeStore("s3cret"); }), SyncError::notConfigured());
}

TEST(RemoteConfig, FolderAndGitIgnoreTheCredentialAndStoresKeepTheirOwnRefusals) {
    auto folder = std::dynamic_pointer_cast<FolderStore>(everyKind[1].makeStore("ignored"));
    ASSERT_NE(folder, nullptr);
    // The root keeps the path as given, space unescaped, unlike its stored URL form.
    EXPECT_EQ(folder->root(), "/home/ada/Sync/My Vault");
    auto git = std::dynamic_pointer_cast<GitStore>(everyKind[3].makeStore(std::nullopt));
    ASSERT_NE(git, nullptr);
    EXPECT_EQ(git->config(), gitConfig);
    auto webdav = std::dynamic_pointer_cast<WebDAVStore>(everyKind[4].makeStore("pw"));
    ASSERT_NE(webdav, nullptr);
    EXPECT_EQ(webdav->baseURL(), "https://dav.example.org/remote.php/dav/files/ada/vault/");

    // Plain http only to this machine, as the store itself decides.
    const SyncError refused = syncErrorOf([] { RemoteConfig::webdav("http://dav.example.org/", "a").makeStore("pw"); });
    // Plain http to another host is refused by WebDAVStore itself, surfacing as a remote-kind
    // error; only the kind is checked.
    EXPECT_EQ(refused.kind(), SyncError::Kind::remote);
    // An address beginning with dashes is refused by the git store with remote code 0 and this
    // exact message.
    EXPECT_EQ(syncErrorOf([] { RemoteConfig::git(GitConfig("--upload-pack=evil", "main", "")).makeStore({}); }),
              SyncError::remote(0, "That repository address is not valid."));
}

TEST(RemoteConfig, TurningSyncOffKeepsTheCredential) {
    OpenVault vault;
    const RemoteConfig github = everyKind[2];
    vault.store->setLocalSecret("github-token", "ghp_token");
    github.persist(*vault.store);
    RemoteConfig::off().persist(*vault.store);
    // Persisting off removes the stored configuration entirely, while the github-token secret
    // stays.
    EXPECT_FALSE(vault.store->localSecret(RemoteConfig::storageName));
    EXPECT_EQ(RemoteConfig::load(*vault.store), RemoteConfig::off());
    EXPECT_EQ(github.resolveSecret(*vault.store), "ghp_token");
    // Folder has no credential name, and no S3 key was ever stored, so both resolve to nullopt.
    EXPECT_EQ(everyKind[1].resolveSecret(*vault.store), std::nullopt);
    EXPECT_EQ(RemoteConfig::s3(s3Config).resolveSecret(*vault.store), std::nullopt);

    vault.store->lock();
    // Once locked, resolving a kind that has a credential name throws VaultError.
    EXPECT_THROW(github.resolveSecret(*vault.store), VaultError);
    EXPECT_EQ(everyKind[3].resolveSecret(*vault.store), std::nullopt);  // no credential: the store is not asked
}
