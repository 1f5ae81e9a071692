#pragma once
// How the interface sees one category: its item's id, its title and its look (icon and colour names as stored).

#include <QString>

#include "UUID.h"

namespace drovane {

struct CategoryInfo {
    UUID id;
    QString name;
    QString iconName = QStringLiteral("folder");
    QString colorName = QStringLiteral("blue");

    bool operator==(const CategoryInfo&) const = default;
};

}  // namespace drovane
