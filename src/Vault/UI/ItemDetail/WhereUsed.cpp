/*
 * Turns a where-used entry into a tile title and an openable address, and an application id into a
 * name. Each falls back to the raw input, or to nullopt for the address, when its lookup yields
 * nothing.
 */
#include "UI/ItemDetail/WhereUsed.h"

#include "Browser/DomainMatcher.h"
#include "Model/ItemOverview.h"
#include "Platform/DesktopEntries.h"
#include "URL.h"

namespace drovane::ItemDetailRules {

QString displayHost(const std::string& entry) {
    std::optional<std::string> host = ItemOverview::websiteHost(entry);
    // An entry whose address has no host is shown exactly as written.
    if (!host) return QString::fromStdString(entry);
    return QString::fromStdString(DomainMatcher::shared().registrableDomain(*host));
}

std::optional<QString> openableAddress(const std::string& entry) {
    const std::string address = ItemOverview::websiteAddress(entry);
    // Parsing only decides whether an address is returned; the string returned is the one
    // websiteAddress built.
    if (!URL::parse(address)) return std::nullopt;
    return QString::fromStdString(address);
}

QString appName(const std::string& id, DesktopEntries& applications) {
    std::optional<DesktopEntry> entry = applications.entry(id);
    if (!entry || entry->name.empty()) return QString::fromStdString(id);
    return QString::fromStdString(entry->name);
}

}  // namespace drovane::ItemDetailRules
