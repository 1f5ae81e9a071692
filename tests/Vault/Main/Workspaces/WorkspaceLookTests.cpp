// How the workspace views draw a workspace and what their cards open with.

#include <gtest/gtest.h>

#include "Main/WorkspaceCardContent.h"
#include "Main/WorkspaceLook.h"

using namespace drovane;

namespace {

// Eight colour names; forNew picks by the count of existing workspaces modulo this size, so 8
// wraps to "blue" and 17 (17 mod 8 = 1) to "orange".
const QStringList palette{"blue", "orange", "green", "purple", "teal", "red", "pink", "grey"};

// Only the icon and colour vary; the fixed name "Home" is what forEdit is expected to put in its
// name field.
Workspace workspace(std::optional<std::string> icon, std::optional<std::string> color) {
    return {UUID::random(), "Home", "/data/home.vault", std::move(icon), std::move(color)};
}

}  // namespace

TEST(WorkspaceLook, AWorkspaceWithoutALookIsLayersOnBlue) {
    struct Case {
        std::optional<std::string> icon, color;
        QString shownIcon, shownColor;
    };
    // An absent icon falls back to "layers" and an absent colour to "blue", each on its own, while
    // a stored value, even a dotted one, is shown as it stands.
    for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt, "layers", "blue"},
                                           {"rocket", std::nullopt, "rocket", "blue"},
                                           {std::nullopt, "red", "layers", "red"},
                                           {"drovane.shield", "teal", "drovane.shield", "teal"}}) {
        const Workspace w = workspace(c.icon, c.color);
        EXPECT_EQ(WorkspaceLook::iconName(w), c.shownIcon);
        EXPECT_EQ(WorkspaceLook::colorName(w), c.shownColor);
    }
}

TEST(WorkspaceLook, TileOpacities) {
    struct Case {
        double active, hover, opacity;
    };
    // Full opacity whenever active or hover is 1; both 0 gives 0.62, and hover 0.5 gives 0.81,
    // halfway between 0.62 and 1, as a linear blend by hover would give.
    for (const Case& c : std::vector<Case>{{1, 0, 1.0}, {1, 1, 1.0}, {0, 1, 1.0}, {0, 0, 0.62}, {0, 0.5, 0.81}}) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.hover);
        EXPECT_DOUBLE_EQ(WorkspaceLook::railOpacity(c.active, c.hover), c.opacity);
    }
    EXPECT_DOUBLE_EQ(WorkspaceLook::stripOpacity(true), 1.0);
    EXPECT_DOUBLE_EQ(WorkspaceLook::stripOpacity(false), 0.7);
}

// canRemove takes a count of workspaces: false for 0 and 1, true from 2.
TEST(WorkspaceLook, OnlyOneOfSeveralWorkspacesMayBeRemoved) {
    EXPECT_FALSE(WorkspaceLook::canRemove(0));
    EXPECT_FALSE(WorkspaceLook::canRemove(1));
    EXPECT_TRUE(WorkspaceLook::canRemove(2));
}

TEST(WorkspaceCardContent, ANewWorkspaceTakesThePaletteColourAfterTheExistingOnes) {
    struct Case {
        size_t existing;
        QString color;
    };
    for (const Case& c :
         std::vector<Case>{{0, "blue"}, {1, "orange"}, {2, "green"}, {7, "grey"}, {8, "blue"}, {17, "orange"}}) {
        const auto content = WorkspaceCardContent::forNew(c.existing, palette);
        EXPECT_EQ(content.colorName, c.color) << c.existing;
    }
    const auto content = WorkspaceCardContent::forNew(1, palette);
    // The whole card for a second workspace: title, button, placeholder, an empty name, the
    // "briefcase" icon and the palette's second colour.
    EXPECT_EQ(content,
              (WorkspaceCardContent{"New workspace", "Create", "Work, Home, Client\u2026", "", "briefcase", "orange"}));
    // With an empty palette the colour is "blue" whatever the count.
    EXPECT_EQ(WorkspaceCardContent::forNew(3, {}).colorName, "blue");
}

TEST(WorkspaceCardContent, EditingOpensWithTheWorkspacesNameAndLook) {
    EXPECT_EQ(WorkspaceCardContent::forEdit(workspace("rocket", "green")),
              (WorkspaceCardContent{"Edit workspace", "Save", "Name", "Home", "rocket", "green"}));
    // Without a stored look the edit card opens on the same defaults as WorkspaceLook, layers on
    // blue.
    const auto plain = WorkspaceCardContent::forEdit(workspace(std::nullopt, std::nullopt));
    EXPECT_EQ(plain.iconName, "layers");
    EXPECT_EQ(plain.colorName, "blue");
}
