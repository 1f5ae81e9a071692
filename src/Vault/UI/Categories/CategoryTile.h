#pragma once
// The tile of one category: the look tile of its stored icon and colour names.

#include "Session/CategoryInfo.h"
#include "UI/Look/LookTile.h"

namespace drovane {

class CategoryTile : public LookTile {
    Q_OBJECT
public:
    CategoryTile(const CategoryInfo& category, double size, QWidget* parent = nullptr)
        : LookTile(category.iconName, category.colorName, size, parent) {}
};

}  // namespace drovane
