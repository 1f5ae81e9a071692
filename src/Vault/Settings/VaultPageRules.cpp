/*
 * Turns the vault's state and counts into the Vault page's height and texts, keeping nothing
 * between calls.
 */
#include "Settings/VaultPageRules.h"

namespace drovane::VaultPageRules {

int pageHeight(size_t workspaceCount) { return 590 + 36 * int(workspaceCount); }

QString versionText(const std::optional<std::string>& bundleVersion) {
    // An absent version shows a dash rather than an empty text.
    if (!bundleVersion) return QStringLiteral("\u2013");
    return QString::fromStdString(*bundleVersion);
}

bool canExport(VaultSession::State state) { return state == VaultSession::State::unlocked; }

QString itemCountText(VaultSession::State state, size_t itemCount) {
    switch (state) {
        case VaultSession::State::unlocked:
            // The cast lets QString::number take a size_t on every platform.
            return QString::number(qulonglong(itemCount));
        case VaultSession::State::locked:
            return QStringLiteral("Shown once the vault is unlocked");
        case VaultSession::State::noVault:
            return QStringLiteral("No vault yet");
    }
    // Reached only for a state outside the enum.
    return {};
}

}  // namespace drovane::VaultPageRules
