#include "Main/TitleBandRules.h"

namespace drovane::TitleBandRules {

bool canExpand(double windowWidth) { return windowWidth >= fullMenuMinimumWidth; }

MenuToggle menuToggle(bool canExpand, bool menuExpanded, const QString& shortcut) {
    if (!canExpand) return {false, QStringLiteral("Widen the window to open the full menu"), false};
    if (menuExpanded) return {true, QStringLiteral("Collapse the menu (%1)").arg(shortcut), true};
    return {false, QStringLiteral("Expand the menu (%1)").arg(shortcut), true};
}

QString lockHelp(const QString& shortcut) { return QStringLiteral("Lock the vault (%1)").arg(shortcut); }

std::vector<NewEntry> newEntries() {
    std::vector<NewEntry> entries;
    for (ItemType type : ItemType::userTypes()) entries.push_back({type, QString::fromStdString(type.displayName())});
    entries.push_back({std::nullopt, QStringLiteral("Category")});
    return entries;
}

}  // namespace drovane::TitleBandRules
