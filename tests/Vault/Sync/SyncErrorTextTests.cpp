/*
 * Checks that SyncCoordinator::describe turns each error into one fixed sentence, whatever remote
 * method is configured. It also checks that describe gives the same sentence whether it gets a
 * caught std::exception or the std::exception_ptr of that same throw. Each case holds a callable
 * that throws a copy of its error, so the test can raise it inside a try block and catch it as
 * std::exception. Rejected credentials are the exception: their wording depends on the method. A
 * throw that is no std::exception still gets a generic line.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Sync/SyncCoordinator.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

using namespace drovane;

namespace {

const RemoteConfig folder = RemoteConfig::folder("/srv/vault");
const RemoteConfig github = RemoteConfig::github(GitHubRepo("acme", "vault", "main", ""));
const RemoteConfig git = RemoteConfig::git(GitConfig("https://example.org/v.git", "main", ""));
const RemoteConfig webdav = RemoteConfig::webdav("https://dav.example.org/v/", "ada");
const RemoteConfig s3 = RemoteConfig::s3(S3Config("https://s3.example.org", "", "b", "", "AKID"));
// Six configs, one per method plus Off. Each case is run against all of them, so 23 cases give 138
// checks.
const RemoteConfig everyConfig[] = {RemoteConfig::off(), folder, github, git, webdav, s3};

// One expected translation. `name` labels failures, `raise` throws the error, and `text` is the
// sentence describe must return.
struct Case {
    const char* name;
    std::function<void()> raise;
    QString text;
};

// Template, so the lambda throws the error with its concrete static type. Catching it as
// std::exception then still reaches describe with that type.
template <class Error>
std::function<void()> raising(Error error) {
    // The error is captured by value, so every call to raise throws a fresh copy of the same
    // error.
    return [error] { throw error; };
}

}  // namespace

TEST(SyncErrorText, EveryErrorOfTheVaultAndTheRemoteReadsTheSameForEveryMethod) {
    // A fixed id makes the corrupt-item sentence predictable; the expected text shows it printed
    // in upper case.
    const UUID item = *UUID::parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // rollbackDetected(12, 9) and rollbackDetected(12, 0) come from the same factory but expect
    // different sentences. A remote generation of 0 reads as a wiped remote, and any other lower
    // generation reads as a rollback.
    const Case cases[] = {
        {"rollback", raising(VaultError::rollbackDetected(12, 9)),
         "The remote vault is older (generation 9) than what this computer last synced (12). Refusing to roll back. "
         "If it was restored from a backup on purpose, set Sync to Off, save, then set it up again: this computer's "
         "newer changes are then merged into it. Otherwise, check who changed the remote."},
        {"wiped remote", raising(VaultError::rollbackDetected(12, 0)),
         "This remote has no vault, but this computer synced one to it before (generation 12). It may have been wiped "
         "or restored. Nothing was uploaded. To start over on purpose, set Sync to Off, save, then set it up again."},
        {"authentication", raising(VaultError::authenticationFailed()),
         "A remote item failed verification and was not applied."},
        {"item data", raising(VaultError::corruptItemData()), "A remote item failed verification and was not applied."},
        {"another vault's manifest", raising(VaultError::corruptManifest()),
         "The remote holds another vault, not this one. Check the store in Settings \u2192 Sync: choose this vault's "
         "remote, or an empty place for it."},
        {"damaged manifest beside a newer header", raising(SyncError::damagedManifestBesideNewerHeader()),
         "The vault's manifest on the remote is damaged, and the remote holds a newer header of the vault than this "
         "computer: the master password was most likely changed on another computer. Sync that computer first: it "
         "repairs the manifest. Then sync here again."},
        {"damaged manifest while connecting", raising(SyncError::damagedManifestWhileConnecting()),
         "The vault's manifest on the remote is damaged. Sync a computer that already holds this vault: it repairs "
         "the manifest. Then connect again."},
        {"missing credential", raising(SyncError::missingToken()),
         "No password or key is saved for this remote. Enter it in Settings \u2192 Sync."},
        {"corrupt item", raising(VaultError::corruptItem(item)),
         "Item 3F2504E0-4F89-11D3-9A0C-0305E82C3301 is unreadable."},
        {"io", raising(VaultError::io("read sync.json: Permission denied")), "read sync.json: Permission denied"},
        {"crypto", raising(VaultError::cryptoFailure()), "A cryptographic operation failed."},
        {"header", raising(VaultError::corruptHeader()), "The vault header is unreadable."},
        {"no biometry", raising(VaultError::biometryUnavailable()), "Touch ID is not available."},
        {"biometry changed", raising(VaultError::biometryChanged()),
         "Touch ID enrollment changed. Unlock with your password and enable Touch ID again."},
        {"cancelled", raising(VaultError::cancelled()), "Cancelled."},
        {"locked", raising(VaultError::locked()), "The vault is locked."},
        {"conflict", raising(SyncError::conflict("manifest.vman")),
         "The vault kept changing, on this computer or another, while the sync ran; it will try again at the next "
         "sync."},
        {"not found", raising(SyncError::notFound("vault.vhdr")), "vault.vhdr is missing on the remote."},
        {"network", raising(SyncError::network("Could not connect to server")),
         "Network error: Could not connect to server"},
        {"remote", raising(SyncError::remote(503, "Service Unavailable")), "Remote error 503: Service Unavailable"},
        {"not configured", raising(SyncError::notConfigured()), "No remote configured."},
        {"sync folder held by a stalled writer", raising(SyncError::folderBusy("/mnt/share/Vault")),
         "Another computer or program is writing to the sync folder /mnt/share/Vault; the sync will try again."},
        {"any other error", raising(std::runtime_error("disk on fire")), "disk on fire"},
    };
    for (const Case& c : cases) {
        for (const RemoteConfig& config : everyConfig) {
            // The trace names both the case and the config, so a failure shows which pair went
            // wrong.
            SCOPED_TRACE(std::string(c.name) + " with " + config.displayName());
            try {
                c.raise();
            } catch (const std::exception& error) {
                EXPECT_EQ(SyncCoordinator::describe(error, config), c.text);
                // Called inside the catch block, current_exception refers to the same thrown
                // object, so this checks the exception_ptr overload against the same text.
                EXPECT_EQ(SyncCoordinator::describe(std::current_exception(), config), c.text);
            }
        }
    }
}

TEST(SyncErrorText, RejectedCredentialsAreNamedAfterTheConfiguredMethod) {
    // An unnamed struct pairs each method's config with the wording expected for a rejected
    // credential.
    const struct {
        RemoteConfig config;
        QString text;
    } cases[] = {
        {s3, "The storage service rejected the access key or secret."},
        {webdav, "The server rejected the username or password."},
        {github, "GitHub rejected the token. Check it has Contents read/write on the repository."},
        {folder, "The remote rejected the credentials."},
        {git, "The remote rejected the credentials."},
        {RemoteConfig::off(), "The remote rejected the credentials."},
    };
    // Only S3, WebDAV and GitHub name their credential. Folder, git and Off all fall back to the
    // generic sentence.
    for (const auto& c : cases)
        EXPECT_EQ(SyncCoordinator::describe(SyncError::unauthorized(), c.config), c.text) << c.config.displayName();
}

TEST(SyncErrorText, SomethingThatIsNoStandardExceptionStillGetsALine) {
    // An int can only be passed as an exception_ptr, since it derives from no std::exception, so
    // only that overload of describe is exercised here.
    EXPECT_EQ(SyncCoordinator::describe(std::make_exception_ptr(42), folder), "An unexpected error occurred.");
}
