#include "Settings/VaultPageRules.h"

namespace drovane::VaultPageRules {

int pageHeight(size_t workspaceCount) { return 590 + 36 * int(workspaceCount); }

QString versionText(const std::optional<std::string>& bundleVersion) {
    if (!bundleVersion) return QStringLiteral("\u2013");
    return QString::fromStdString(*bundleVersion);
}

bool canExport(VaultSession::State state) { return state == VaultSession::State::unlocked; }

}  // namespace drovane::VaultPageRules
