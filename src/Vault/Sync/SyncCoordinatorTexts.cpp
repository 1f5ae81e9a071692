// SyncCoordinator::describe: the one line a person reads for a failed sync or connection test.
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncError.h"
#include "VaultError.h"

namespace drovane {

namespace {

QString number(uint64_t value) { return QString::number(value); }

// What to do about a remote without the vault this computer synced there, once the person has ruled out the rest.
const QString startOverText = QStringLiteral(" To start over on purpose, set Sync to Off, save, then set it up again.");

std::optional<QString> vaultErrorText(const VaultError& error) {
    switch (error.kind()) {
        case VaultError::Kind::rollbackDetected:
            // What happened, then what to do: a remote put back from a backup is taken up again by starting the
            // sync over, which merges this computer's newer changes into it; anything else is for a person to find.
            if (error.remote() != 0)
                return "The remote vault is older (generation " + number(error.remote()) +
                       ") than what this computer last synced (" + number(error.local()) +
                       "). Refusing to roll back. If it was restored from a backup on purpose, set Sync to Off, save, "
                       "then set it up again: this computer's newer changes are then merged into it. Otherwise, check "
                       "who changed the remote.";
            return "This remote has no vault, but this computer synced one to it before (generation " +
                   number(error.local()) + "). It may have been wiped or restored. Nothing was uploaded." +
                   startOverText;
        case VaultError::Kind::authenticationFailed:
        case VaultError::Kind::corruptItemData:
            return QStringLiteral("A remote item failed verification and was not applied.");
        case VaultError::Kind::corruptManifest:
            // A damaged manifest of this vault is put back by the sync, or told in words of its own: one that stays
            // beside another vault's header is that vault's.
            return QStringLiteral(
                "The remote holds another vault, not this one. Check the store in Settings \u2192 Sync: choose this "
                "vault's remote, or an empty place for it.");
        default:
            return std::nullopt;
    }
}

std::optional<QString> syncErrorText(const SyncError& error, const RemoteConfig& config) {
    switch (error.kind()) {
        case SyncError::Kind::unauthorized:
            // The configuration decides, whichever store raised it.
            switch (config.kind()) {
                case RemoteConfig::Kind::s3:
                    return QStringLiteral("The storage service rejected the access key or secret.");
                case RemoteConfig::Kind::webdav:
                    return QStringLiteral("The server rejected the username or password.");
                case RemoteConfig::Kind::github:
                    return QStringLiteral(
                        "GitHub rejected the token. Check it has Contents read/write on the repository.");
                default:
                    return QStringLiteral("The remote rejected the credentials.");
            }
        case SyncError::Kind::missingToken:
            return QStringLiteral("No password or key is saved for this remote. Enter it in Settings \u2192 Sync.");
        case SyncError::Kind::folderEmpty:
            // The folder's own words first: a drive that did not mount is mended by mounting it, and starting over
            // would send the vault into the bare folder beneath it.
            return QString::fromStdString(error.errorDescription()) + startOverText;
        default:
            return std::nullopt;
    }
}

}  // namespace

QString SyncCoordinator::describe(const std::exception& error, const RemoteConfig& config) {
    if (const auto* vaultError = dynamic_cast<const VaultError*>(&error))
        if (std::optional<QString> text = vaultErrorText(*vaultError)) return *text;
    if (const auto* syncError = dynamic_cast<const SyncError*>(&error))
        if (std::optional<QString> text = syncErrorText(*syncError, config)) return *text;
    return QString::fromUtf8(error.what());
}

QString SyncCoordinator::describe(const std::exception_ptr& error, const RemoteConfig& config) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return describe(thrown, config);
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

}  // namespace drovane
