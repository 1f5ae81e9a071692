/*
 * Sorts categories for display by their names.
 */
#include "Session/CategoryInfo.h"

#include <QCollator>
#include <algorithm>

namespace drovane {

void sortByName(std::vector<CategoryInfo>& categories) {
    // Built for the default locale with case ignored; stable_sort keeps names that compare equal
    // in their order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(categories.begin(), categories.end(), [&](const CategoryInfo& a, const CategoryInfo& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

}  // namespace drovane
