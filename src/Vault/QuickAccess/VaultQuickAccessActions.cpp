/*
 * Reads one field of a quick-access item, then copies it to the concealed clipboard, reports
 * whether it exists, or hands typing to the session. copy() and has() both go through value(),
 * which takes user names straight from the overview and reads every other field from the store's
 * decrypted details. Each wipes the plain copy it got once it is done with it.
 */
#include "QuickAccess/VaultQuickAccessActions.h"

#include <sodium.h>

#include "Crypto/TOTP.h"
#include "Model/ItemDetails.h"
#include "Model/Timestamp.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/PasswordBytes.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace drovane {

VaultQuickAccessActions::VaultQuickAccessActions(Services services) : services_(std::move(services)) {}

std::optional<std::string> VaultQuickAccessActions::value(const std::string& field, const ItemOverview& item) const {
    if (field == usernameField) {
        if (!item.username || item.username->empty()) return std::nullopt;
        return item.username;
    }
    const std::shared_ptr<VaultStore>& store = services_.session.store();
    if (!store) throw VaultError::locked();
    const ItemDetails details = store->details(item.id());
    // The one-time code has no stored value of its own. It is computed at now() from the seed
    // under "totpSeed".
    const bool code = field == oneTimeCodeField;
    const auto found = details.fields.find(code ? std::string("totpSeed") : field);
    if (found == details.fields.end() || found->second.empty()) return std::nullopt;
    if (!code) return found->second;
    const std::optional<TOTP> totp = TOTP::parse(found->second);
    if (!totp) return std::nullopt;
    std::string current = totp->code(now());
    // A seed that parses can still give an empty code. That counts as nothing to copy, the same as
    // a missing seed.
    if (current.empty()) return std::nullopt;
    return current;
}

QuickAccessActions::CopyResult VaultQuickAccessActions::copy(const std::string& field, const ItemOverview& item) {
    std::optional<std::string> found;
    try {
        found = value(field, item);
    } catch (const std::exception& error) {
        // Store errors, including VaultError::locked from value(), become a failed result with the
        // text detailsFailure gives for this item.
        return CopyResult::failed(services_.session.detailsFailure(item.id(), error));
    }
    if (!found) return CopyResult::nothingToCopy();
    QString text = QString::fromStdString(*found);
    // The std::string is zeroed once it has been converted; the QString is wiped only after the
    // clipboard call.
    sodium_memzero(found->data(), found->size());
    services_.clipboard.copyConcealed(text, double(services_.settings.clipboardSeconds()));
    wipe(text);
    return CopyResult::copied();
}

bool VaultQuickAccessActions::has(const std::string& field, const ItemOverview& item) {
    std::optional<std::string> found;
    try {
        found = value(field, item);
    } catch (const std::exception&) {
        return false;
    }
    if (!found) return false;
    sodium_memzero(found->data(), found->size());
    return true;
}

void VaultQuickAccessActions::type(const std::string& field, const ItemOverview& item,
                                   const std::optional<RunningApplication>& application,
                                   std::function<void(std::optional<QString>)> done) {
    services_.session.typeField(field, item.id(), application, std::move(done));
}

}  // namespace drovane
