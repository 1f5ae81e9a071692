// The collapsed menu's rail in the program's real main window under openbox, at the smallest size, where its tiles
// do not all fit above its footer: it shows that more lie below, a real click there brings the last tiles into view,
// and it then shows that more lie above. In a window tall enough for every tile it shows no such sign. Renderings
// light and dark.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollArea>

#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/Main/CollapsedMenu.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/RailItem.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

class RailScroll : public ::testing::Test {
  protected:
    RailScroll() {
        rig.unlock();
        for (const char* name : {"Work", "Home"})
            rig.session->saveCategory(std::nullopt, QString::fromLatin1(name), QStringLiteral("folder"),
                                      QStringLiteral("green"));
        rig.pump(0);
    }

    CollapsedMenu* showRail(QSize size) {
        window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        EXPECT_TRUE(showForReal(window.get(), size));
        rig.pump();
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        auto* column = workspace ? qobject_cast<MenuColumn*>(workspace->menuColumn()) : nullptr;
        return column ? qobject_cast<CollapsedMenu*>(column->content()) : nullptr;
    }

    // The sign at the rail's edge saying that more lie beyond it, while it shows.
    static QAbstractButton* sign(const CollapsedMenu* rail, const QString& name) {
        for (QAbstractButton* button : rail->findChildren<QAbstractButton*>())
            if (button->accessibleName() == name && button->isVisible()) return button;
        return nullptr;
    }

    static RailItem* item(const CollapsedMenu* rail, const QString& title) {
        for (RailItem* item : rail->items())
            if (item->accessibleName() == title) return item;
        return nullptr;
    }

    MainWindowRig rig;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RailScroll, AShortWindowShowsThatTheRailScrollsAndAClickBringsTheRestIntoView) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        CollapsedMenu* rail = showRail(MainWindow::minimumSize);
        ASSERT_NE(rail, nullptr);
        QWidget* view = rail->scrollArea()->viewport();
        RailItem* last = item(rail, QStringLiteral("SSH Key"));
        ASSERT_NE(last, nullptr);
        ASSERT_FALSE(liesWithin(last, view)) << "every tile fits: nothing to show";
        render(window.get(), QStringLiteral("collapsed-rail-720x480-%1").arg(dark ? "dark" : "light"));

        QAbstractButton* down = sign(rail, QStringLiteral("Scroll down"));
        ASSERT_NE(down, nullptr) << "tiles lie below the footer with no sign of them";
        EXPECT_EQ(sign(rail, QStringLiteral("Scroll up")), nullptr) << "nothing lies above";
        EXPECT_TRUE(liesWithin(down, view));
        for (int clicks = 0; clicks < 6 && !liesWithin(last, view); ++clicks) {
            ASSERT_TRUE(reachableByClick(down));
            ASSERT_TRUE(click(down));
        }
        EXPECT_TRUE(liesWithin(last, view)) << "the last tile never came into view";
        EXPECT_EQ(sign(rail, QStringLiteral("Scroll down")), nullptr) << "nothing more lies below";
        QAbstractButton* up = sign(rail, QStringLiteral("Scroll up"));
        ASSERT_NE(up, nullptr);
        EXPECT_TRUE(reachableByClick(up));
        render(window.get(), QStringLiteral("collapsed-rail-720x480-scrolled-%1").arg(dark ? "dark" : "light"));
        // The last tile, now in view, takes a real click.
        ASSERT_TRUE(click(last));
        EXPECT_EQ(window->state().selection(), SidebarSelection::type(ItemType::sshKey));
    }
    useAppearance(false);
}

TEST_F(RailScroll, ARailThatFitsShowsNoSign) {
    CollapsedMenu* rail = showRail(QSize(860, 760));
    ASSERT_NE(rail, nullptr);
    for (RailItem* tile : rail->items()) EXPECT_TRUE(liesWithin(tile, rail->scrollArea()->viewport()));
    EXPECT_EQ(sign(rail, QStringLiteral("Scroll down")), nullptr);
    EXPECT_EQ(sign(rail, QStringLiteral("Scroll up")), nullptr);
}

}  // namespace
}  // namespace drovane::test
