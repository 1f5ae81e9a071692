// The menu column's hover in the program's real main window under openbox, used with the real pointer through the
// X server: a sidebar row and a collapsed rail tile are right-clicked, the pointer moves off to the detail pane or
// onto another row of the column, or stays, while the context menu is open, and Escape closes the menu. Then
// exactly the row under the pointer shows hovered. The workspace rail's tile, beside the column, likewise.

#include <gtest/gtest.h>

#include <QApplication>

#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/Main/Block.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/RailItem.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// How long a hover may take to follow the pointer (it follows at once; the bound is for a busy machine).
constexpr int followLimitMs = 3000;

// Where the pointer goes while the context menu is open.
enum class Pointer { toDetailPane, toAnotherRow, stays };

const char* name(Pointer pointer) {
    switch (pointer) {
        case Pointer::toDetailPane:
            return "ToDetailPane";
        case Pointer::toAnotherRow:
            return "ToAnotherRow";
        case Pointer::stays:
            return "Stays";
    }
    return "";
}
void PrintTo(Pointer pointer, std::ostream* out) { *out << name(pointer); }

class MenuHover : public ::testing::TestWithParam<Pointer> {
  protected:
    MenuHover() { rig.unlock(); }

    // The main window at `width`: at 904 and wider the sidebar shows, below it the collapsed rail.
    MenuColumn* showWindow(int width) {
        window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        EXPECT_TRUE(showForReal(window.get(), QSize(width, 680)));
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        return workspace ? qobject_cast<MenuColumn*>(workspace->menuColumn()) : nullptr;
    }

    // Two unselected rows of the column with a context menu, the second one well above the first, so that a menu
    // opened at the first does not cover it.
    template <typename Row>
    std::pair<Row*, Row*> twoRows(MenuColumn* column, const std::function<bool(const Row*)>& hasMenu) {
        Row* first = nullptr;
        Row* second = nullptr;
        for (Row* row : column->content()->findChildren<Row*>()) {
            if (!row->isVisible() || row->isSelected() || !hasMenu(row)) continue;
            if (!second) {
                second = row;
            } else if (row->mapTo(window.get(), QPoint()).y() > second->mapTo(window.get(), QPoint()).y() + 80) {
                first = row;
            }
        }
        return {first, second};
    }

    // Right-clicks `row`, moves the pointer as the test says while the menu is open, and closes the menu with
    // Escape. Returns whether all that happened.
    bool openAndDismissMenu(QWidget* row, QWidget* anotherRow) {
        if (!rightClick(row) || !waitUntil(&anyPopupOpen, followLimitMs)) return false;
        if (GetParam() == Pointer::toDetailPane) {
            auto* workspace = qobject_cast<MainWorkspace*>(window->content());
            if (!pointAt(screenPoint(workspace->detailBlock()))) return false;
        } else if (GetParam() == Pointer::toAnotherRow) {
            if (!pointAt(screenPoint(anotherRow))) return false;
        }
        return pressKeys({"Escape"}) && waitUntil([] { return !anyPopupOpen(); }, followLimitMs);
    }

    static bool anyPopupOpen() { return QApplication::activePopupWidget() || MenuPanelController::shared().panel(); }

    MainWindowRig rig;
    std::unique_ptr<MainWindow> window;
};

TEST_P(MenuHover, SidebarRowsFollowThePointerOnceAContextMenuCloses) {
    MenuColumn* column = showWindow(1040);
    ASSERT_TRUE(column && column->isExpanded());
    const auto [row, another] = twoRows<MenuRow>(column, [](const MenuRow* row) { return row->entry().has_value(); });
    ASSERT_TRUE(row && another) << "no two unselected rows with a context menu";

    ASSERT_TRUE(openAndDismissMenu(row, another));
    const bool rowHovered = GetParam() == Pointer::stays;
    const bool anotherHovered = GetParam() == Pointer::toAnotherRow;
    EXPECT_TRUE(waitUntil([&] { return row->isHovering() == rowHovered && another->isHovering() == anotherHovered; },
                          followLimitMs))
        << "right-clicked row hovered: " << row->isHovering() << ", the other row: " << another->isHovering();
    const QColor hover = Theme::withOpacity(Theme::primary(), MenuRow::hoverOpacity);
    EXPECT_EQ(row->backgroundColor().rgba(), rowHovered ? hover.rgba() : QColor(Qt::transparent).rgba());
    render(column, QStringLiteral("sidebar-after-context-menu-") + name(GetParam()));
}

TEST_P(MenuHover, RailTilesFollowThePointerOnceAContextMenuCloses) {
    MenuColumn* column = showWindow(860);
    ASSERT_TRUE(column && !column->isExpanded());
    const auto [tile, another] =
        twoRows<RailItem>(column, [](const RailItem* tile) { return tile->item().entry.has_value(); });
    ASSERT_TRUE(tile && another) << "no two unselected tiles with a context menu";

    ASSERT_TRUE(openAndDismissMenu(tile, another));
    const double tileLevel = GetParam() == Pointer::stays ? 1 : 0;
    const double anotherLevel = GetParam() == Pointer::toAnotherRow ? 1 : 0;
    EXPECT_TRUE(waitUntil([&] { return tile->hoverLevel() == tileLevel && another->hoverLevel() == anotherLevel; },
                          followLimitMs))
        << "right-clicked tile's highlight: " << tile->hoverLevel() << ", the other tile's: " << another->hoverLevel();
    render(column, QStringLiteral("rail-after-context-menu-") + name(GetParam()));
    EXPECT_EQ(tile->isHovering(), tileLevel == 1);
}

// The workspace rail beside the menu column has the same kind of tile, with a context menu of its own; with one
// workspace there is no other tile to move to.
using WorkspaceTileHover = MenuHover;

TEST_P(WorkspaceTileHover, FollowsThePointerOnceItsContextMenuCloses) {
    showWindow(1040);
    auto* workspace = qobject_cast<MainWorkspace*>(window->content());
    const QList<WorkspaceRailTile*> tiles = workspace->workspaceRail()->findChildren<WorkspaceRailTile*>();
    ASSERT_EQ(tiles.size(), 1);
    WorkspaceRailTile* tile = tiles.front();

    ASSERT_TRUE(openAndDismissMenu(tile, nullptr));
    const double level = GetParam() == Pointer::stays ? 1 : 0;
    EXPECT_TRUE(waitUntil([&] { return tile->hoverLevel() == level; }, followLimitMs))
        << "the tile's highlight: " << tile->hoverLevel();
}

INSTANTIATE_TEST_SUITE_P(PointerMoves, MenuHover,
                         testing::Values(Pointer::toDetailPane, Pointer::toAnotherRow, Pointer::stays),
                         [](const testing::TestParamInfo<Pointer>& info) { return std::string(name(info.param)); });

INSTANTIATE_TEST_SUITE_P(PointerMoves, WorkspaceTileHover, testing::Values(Pointer::toDetailPane, Pointer::stays),
                         [](const testing::TestParamInfo<Pointer>& info) { return std::string(name(info.param)); });

}  // namespace
}  // namespace drovane::test
