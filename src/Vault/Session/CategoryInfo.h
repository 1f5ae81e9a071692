#pragma once
// How the interface sees one category: its item's id, its title and its look (icon and colour names as stored).

#include <QString>
#include <vector>

#include "UUID.h"

namespace drovane {

struct CategoryInfo {
    UUID id;
    QString name;
    QString iconName = QStringLiteral("folder");
    QString colorName = QStringLiteral("blue");

    bool operator==(const CategoryInfo&) const = default;
};

// Orders categories by name in the user's locale, ignoring case ("alpha", "Beta", "Zeta"); names that compare equal
// keep their order.
void sortByName(std::vector<CategoryInfo>& categories);

}  // namespace drovane
