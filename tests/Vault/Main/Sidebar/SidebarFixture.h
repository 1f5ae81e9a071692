#pragma once
// An unlocked session over a real vault, the window's state and the store of menu looks, for the sidebar's views.

#include <QWidget>
#include <memory>

#include "Main/MainWindowState.h"
#include "Main/MenuLookStore.h"
#include "SessionRig.h"
#include "Support/VaultFixtures.h"

namespace drovane::test {

class SidebarFixture {
  public:
    // A stored item of `type` with the given tags, favourite flag and category.
    UUID addItem(ItemType type, std::vector<std::string> tags = {}, bool favorite = false,
                 std::optional<UUID> category = std::nullopt) {
        ItemOverview overview = loginOverview("item");
        overview.type = type;
        overview.tags = std::move(tags);
        overview.favorite = favorite;
        overview.categoryID = category;
        session.store()->save(overview, loginDetails("pw"));
        session.reload();
        return overview.id();
    }
    UUID addCategory(const QString& name, const QString& icon = "folder", const QString& color = "blue") {
        return *session.saveCategory(std::nullopt, name, icon, color);
    }

    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    MainWindowState state{rig.settings};
    MenuLookStore looks{rig.settings};
};

}  // namespace drovane::test
