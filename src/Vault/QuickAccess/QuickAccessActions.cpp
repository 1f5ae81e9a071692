/*
 * Default answer to whether a field is worth offering, judged from the item's overview alone.
 */
#include "QuickAccess/QuickAccessActions.h"

namespace drovane {

bool QuickAccessActions::has(const std::string& field, const ItemOverview& item) {
    if (field == usernameField) return item.username && !item.username->empty();
    if (field == oneTimeCodeField) return item.type == ItemType::login;
    return true;
}

}  // namespace drovane
