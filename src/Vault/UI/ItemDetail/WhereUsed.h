#pragma once
// What the where-used tiles of the item page say and do: a website entry's title (its registrable domain) and the
// address a click opens, and a linked application's name (a linked application is named by its desktop-file id, or
// its WM_CLASS when it has none). Pure functions apart from reading the desktop entries.

#include <QString>
#include <optional>
#include <string>

namespace drovane {
class DesktopEntries;
}

namespace drovane::ItemDetailRules {

// The tile title of a website entry: the registrable domain of its address's host (an entry without "://" is read
// as an https address); the entry unchanged when the address has no host.
QString displayHost(const std::string& entry);
// The address a click on a website tile opens, as written (with "https://" in front when it has no scheme), whatever
// its scheme: the desktop's handler for that scheme opens it. nullopt when it does not parse (such a tile is shown
// but opens nothing).
std::optional<QString> openableAddress(const std::string& entry);
// The name of the application whose desktop entry has this id; the id unchanged when there is none (or its name is
// empty).
QString appName(const std::string& id, DesktopEntries& applications);

}  // namespace drovane::ItemDetailRules
