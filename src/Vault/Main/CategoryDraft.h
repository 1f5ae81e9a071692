#pragma once
// The name and look of a category being created in the sidebar's draft row: the name as typed (untrimmed), and
// the icon and colour names of its look.

#include <QString>

namespace drovane {

struct CategoryDraft {
    QString name;
    QString iconName = QStringLiteral("folder");
    QString colorName = QStringLiteral("blue");

    bool operator==(const CategoryDraft&) const = default;
};

}  // namespace drovane
