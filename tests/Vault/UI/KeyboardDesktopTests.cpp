// The keyboard as a person uses it: real key presses through the X server (DesktopInput) in real windows under
// openbox, over a real session.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <iostream>
#include <map>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include "AppTest.h"
#include "App/SettingsWindow.h"
#include "DesktopInput.h"
#include "FocusWalk.h"
#include "MainWindowRig.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "../QuickAccess/QuickAccessDoubles.h"
#include "../QuickAccess/QuickAccessItems.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/SearchField.h"
#include "UI/Main/SidebarList.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/UnlockView.h"

using namespace drovane;
using namespace drovane::test;

namespace {

// The spaces make the typing tests prove that a space reaches the field as text instead of
// pressing a focused eye button.
const QString passphrase = QString::fromStdString(SessionRig::masterPassword);  // has spaces

const QString tab = QStringLiteral("Tab");

// The overview is saved through the session, then the rig is pumped so open windows see it before
// the test reads their lists. EXPECT rather than ASSERT is used because gtest's ASSERT macros can
// only appear in functions returning void.
ItemOverview saveFavorite(MainWindowRig& rig, const std::string& title) {
    const ItemOverview overview(UUID::random(), ItemType::login, title, "ada", {}, {}, {}, std::nullopt, true, 1, 1);
    EXPECT_TRUE(test::saved(*rig.session, overview, ItemDetails({{"password", "pw"}}, {})));
    rig.pump(0);
    return overview;
}

// Titles come from the item list's own contents, in the order the list holds them.
std::vector<std::string> listedTitles(const ItemList* list) {
    std::vector<std::string> titles;
    for (const ItemOverview& item : list->contents().items()) titles.push_back(item.title);
    return titles;
}

}  // namespace

TEST(CreateScreenKeys, PasswordTabPasswordReturnCreatesTheVault) {
    SessionRig rig;
    VaultSession& session = rig.start();
    ASSERT_EQ(session.state(), VaultSession::State::noVault);
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    // With no vault, the screen puts the keyboard in its first password field without any key
    // press.
    ASSERT_TRUE(waitUntil([&] { return screen.passwordInput()->field()->hasFocus(); })) << focusName().toStdString();

    ASSERT_TRUE(typeText(passphrase));
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
    EXPECT_TRUE(screen.confirmInput()->field()->hasFocus()) << focusName().toStdString();
    ASSERT_TRUE(typeText(passphrase));
    // The spaces went into the fields, not onto an eye.
    EXPECT_FALSE(screen.revealed()->value());
    EXPECT_EQ(screen.passwordInput()->text(), passphrase);
    EXPECT_EQ(screen.confirmInput()->text(), passphrase);
    // Return submits the pair; the rig's background work is then run and events processed, so the
    // creation has finished before the state is read.
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    rig.background.runAll();
    QApplication::processEvents();
    EXPECT_EQ(session.state(), VaultSession::State::unlocked);
}

TEST(CreateScreenKeys, TheEyesAreNoStopsAndCtrlHShowsWhatWasTyped) {
    SessionRig rig;
    VaultSession& session = rig.start();
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    ASSERT_TRUE(waitUntil([&] { return screen.passwordInput()->field()->hasFocus(); }));
    // Round the whole chain: no eye ever has the keyboard.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
        EXPECT_NE(QApplication::focusWidget(), screen.passwordInput()->eyeButton());
        EXPECT_NE(QApplication::focusWidget(), screen.confirmInput()->eyeButton());
    }
    screen.passwordInput()->field()->setFocus();
    // Ctrl+H flips the shared reveal flag and leaves the keyboard in the field; a second press
    // flips it back.
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+h")}));
    EXPECT_TRUE(screen.revealed()->value());
    EXPECT_TRUE(screen.passwordInput()->field()->hasFocus());
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+h")}));
    EXPECT_FALSE(screen.revealed()->value());
}

TEST(MainWindowKeys, FromTheSearchFieldTabAndArrowsReachFavoritesAndReturnShowsThem) {
    MainWindowRig rig;
    rig.unlock();
    rig.addLogin({.title = "Mail"});
    saveFavorite(rig, "Bank");
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* search = window->findChild<SearchField*>();
    auto* list = window->findChild<SidebarList*>();
    auto* items = window->findChild<ItemList*>();
    ASSERT_TRUE(search && list && items);
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    ASSERT_TRUE(search->hasSearchFocus()) << focusName().toStdString();

    // Tab is pressed from the search field until the sidebar list has focus, so the test does not
    // depend on how many stops lie between them.
    ASSERT_TRUE(tabUntil([&] { return list->hasFocus(); })) << focusName().toStdString();
    // The list is entered at the selected row and shows the ring there.
    ASSERT_NE(list->currentRow(), nullptr);
    EXPECT_TRUE(list->currentRow()->isSelected());
    EXPECT_TRUE(list->currentRow()->isKeyboardCurrent());
    // At most eight Down presses, so a missing favorites row fails the next assertion instead of
    // looping forever.
    for (int i = 0; i < 8 && list->currentRow()->target() != SidebarSelection::favorites(); ++i)
        ASSERT_TRUE(pressKeys({QStringLiteral("Down")}));
    MenuRow* favorites = list->currentRow();
    ASSERT_EQ(favorites->target(), SidebarSelection::favorites());
    // Arrow keys move only the keyboard row; the window's selection stays where it was until
    // Return or Space.
    EXPECT_NE(window->state().selection(), SidebarSelection::favorites()) << "arrows move, they do not select";
    const QImage ringed = favorites->grab().toImage();
    // More than 20 accent-colored pixels in the row's image is taken as the focus ring being
    // drawn; the image is saved for inspection.
    EXPECT_GT(accentPixels(ringed), 20) << "the focus ring";
    ringed.save(renderingsFolder() + QStringLiteral("/sidebar-keyboard-row.png"));

    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_EQ(window->state().selection(), SidebarSelection::favorites());
    // Bank is the only favorite saved, so selecting favorites lists it alone while Mail
    // disappears.
    EXPECT_EQ(listedTitles(items), std::vector<std::string>{"Bank"});
    EXPECT_TRUE(list->hasFocus());

    // Up and Space select again; the ring goes with the focus.
    ASSERT_TRUE(pressKeys({QStringLiteral("Up"), QStringLiteral("space")}));
    EXPECT_EQ(window->state().selection(), SidebarSelection::all());
    ASSERT_TRUE(pressKeys({tab}));
    EXPECT_FALSE(list->hasFocus());
    EXPECT_FALSE(list->currentRow()->isKeyboardCurrent());
    // Once Tab takes focus out of the list, the row is no longer keyboard-current and no accent
    // pixels remain on it.
    EXPECT_EQ(accentPixels(favorites->grab().toImage()), 0);
}

TEST(MainWindowKeys, TheMenuKeyOpensTheRowsMenuAndEscapeBringsTheKeysBack) {
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* list = window->findChild<SidebarList*>();
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    ASSERT_TRUE(tabUntil([&] { return list->hasFocus(); }));
    // Down moves off the first row; the Menu key then opens that row's context menu as a popup.
    ASSERT_TRUE(pressKeys({QStringLiteral("Down"), QStringLiteral("Menu")}));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().value(0)->text(), MenuRow::changeLookTitle);
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    // Escape closes the popup and the keyboard returns to the list rather than elsewhere in the
    // window.
    EXPECT_TRUE(list->hasFocus()) << focusName().toStdString();
}

TEST(MainWindowAccessibility, TheSidebarIsAListOfSelectableItemsNamedWithTheirCounts) {
    MainWindowRig rig;
    rig.unlock();
    rig.addLogin({.title = "Mail"});
    saveFavorite(rig, "Bank");
    auto window = rig.makeWindow();
    // Favorites is selected before the window is shown, so the accessible state can be checked
    // without any key press.
    window->state().setSelection(SidebarSelection::favorites());
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* list = window->findChild<SidebarList*>();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    // Children are keyed by accessible name; only list items are kept, and all names are joined
    // into the message when one is missing.
    std::map<QString, QAccessibleInterface*> items;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (child->role() == QAccessible::ListItem) items[child->text(QAccessible::Name)] = child;
    }
    QStringList names;
    for (const auto& [name, item] : items) names << name;
    // Names carry counts with a singular "item" for one; both Mail and Bank are logins, so Login
    // counts 2.
    for (const char* name : {"Overview", "All items, 2 items", "Favorites, 1 item", "Recent", "Login, 2 items"}) {
        ASSERT_TRUE(items.contains(QString::fromUtf8(name))) << name << " among " << names.join(", ").toStdString();
        EXPECT_TRUE(items[QString::fromUtf8(name)]->state().selectable) << name;
    }
    EXPECT_TRUE(items[QStringLiteral("Favorites, 1 item")]->state().selected);
    EXPECT_FALSE(items[QStringLiteral("Overview")]->state().selected);
    // An item's press action selects it.
    QAccessibleActionInterface* actions = items[QStringLiteral("Overview")]->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The press action alone selects Overview, which the window records as the home selection.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->state().selection(), SidebarSelection::home());
    EXPECT_TRUE(items[QStringLiteral("Overview")]->state().selected);
}

TEST(SettingsWindowKeys, TheTabsAreOneStopOfPageTabsThatArrowsSwitch) {
    MainWindowRig rig;
    rig.unlock();
    SettingsWindow window(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    ASSERT_TRUE(showForReal(&window, window.size()));
    auto* view = window.findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    SettingsTabButton* general = view->tabButton(SettingsTab::general);
    ASSERT_TRUE(tabUntil([&] { return general->hasFocus(); })) << focusName().toStdString();
    // One stop: Tab from the bar never lands on another tab.
    for (SettingsTab other : {SettingsTab::security, SettingsTab::sync, SettingsTab::browsers, SettingsTab::vault})
        EXPECT_FALSE(view->tabButton(other)->focusPolicy() & Qt::TabFocus);
    EXPECT_GT(accentPixels(general->grab().toImage()), 20) << "the focus ring";
    general->grab().save(renderingsFolder() + QStringLiteral("/settings-tab-focused.png"));

    ASSERT_TRUE(pressKeys({QStringLiteral("Right")}));
    EXPECT_EQ(view->tab(), SettingsTab::security);
    EXPECT_TRUE(view->tabButton(SettingsTab::security)->hasFocus());
    // From Security, Left goes to General, then wraps to Vault, the last tab.
    ASSERT_TRUE(pressKeys({QStringLiteral("Left"), QStringLiteral("Left")}));
    EXPECT_EQ(view->tab(), SettingsTab::vault) << "wraps round";

    // The accessible tab bar is the tab button's parent widget; exactly one page tab, Vault, is
    // reported selected.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(general->parentWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* child = bar->child(i);
        if (child->role() != QAccessible::PageTab) continue;
        names << child->text(QAccessible::Name);
        EXPECT_EQ(child->state().selected, child->text(QAccessible::Name) == QStringLiteral("Vault"));
    }
    EXPECT_EQ(names, (QStringList{"General", "Security", "Sync", "Browsers", "Vault"}));

    // A click on another tab takes the keyboard and its ring along; Tab goes on into the page shown. The Vault page
    // is taller than Security's: the window grows and, near the screen's foot, moves up, so the click waits until
    // the window manager has it where the program put it.
    ASSERT_TRUE(settleForReal(&window));
    ASSERT_TRUE(click(view->tabButton(SettingsTab::sync)));
    EXPECT_EQ(view->tab(), SettingsTab::sync);
    EXPECT_TRUE(view->tabButton(SettingsTab::sync)->hasFocus()) << focusName().toStdString();
    EXPECT_FALSE(view->tabButton(SettingsTab::vault)->hasFocus());
}

TEST(LockScreenKeys, TheStripTilesAreStopsAndArrowsMoveBetweenThem) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    // The new workspace becomes active, so the strip shows two tiles and the first one is
    // Personal.
    session.addWorkspace(QStringLiteral("Work"), {}, {});  // and makes it the active one
    rig.background.runAll();
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    auto* strip = qobject_cast<WorkspaceStrip*>(screen.workspaceStrip());
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->tiles().size(), 2u);
    WorkspaceStripTile* first = strip->tiles()[0];
    ASSERT_TRUE(tabUntil([&] { return first->hasFocus(); })) << focusName().toStdString();
    EXPECT_GT(accentPixels(first->grab().toImage()), 20) << "the focus ring";
    // Tab goes on in the strip's order: the second tile, then "New".
    ASSERT_TRUE(pressKeys({tab}));
    EXPECT_TRUE(strip->tiles()[1]->hasFocus()) << focusName().toStdString();
    ASSERT_TRUE(pressKeys({tab}));
    EXPECT_TRUE(strip->newButton()->hasFocus()) << focusName().toStdString();
    // From New, three Left presses reach the second tile, the first, then stay on the first:
    // unlike the settings tabs, the strip does not wrap.
    ASSERT_TRUE(pressKeys({QStringLiteral("Left"), QStringLiteral("Left"), QStringLiteral("Left")}));
    EXPECT_TRUE(first->hasFocus()) << "stops at the first";
    ASSERT_TRUE(pressKeys({QStringLiteral("Right")}));
    EXPECT_TRUE(strip->tiles()[1]->hasFocus());
    ASSERT_EQ(session.activeWorkspace().name, "Work");
    // Left moves to the first tile and Space activates it; background work runs before the active
    // workspace is read.
    ASSERT_TRUE(pressKeys({QStringLiteral("Left"), QStringLiteral("space")}));
    rig.background.runAll();
    QApplication::processEvents();
    EXPECT_EQ(session.activeWorkspace().name, "Personal");
}

TEST(FocusChain, TheMainWindowWithAnItemPageIsWalkedInOrderAndEveryStopIsNamedAndRinged) {
    MainWindowRig rig;
    rig.unlock();
    const ItemOverview mail = rig.addLogin({.title = "Mail"});
    auto window = rig.makeWindow();
    window->state().setSelection(SidebarSelection::all());
    window->state().setSelectedItem(mail.id());
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    // The rig is pumped once after showing, so the selected item's page is in place before the
    // walk.
    rig.pump(1);
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    auto* search = window->findChild<SearchField*>();
    ASSERT_TRUE(search->hasSearchFocus());

    // The walk starts from the search field, which holds focus, and each stop is printed to
    // standard output for inspection.
    const std::vector<Stop> stops = walkTabChain(QStringLiteral("main"));
    for (const Stop& stop : stops) std::cout << "  stop " << describe(stop).toStdString() << "\n";
    expectWellFormedStops(stops, window.get());
    const int list = indexOf(stops, window->findChild<SidebarList*>());
    const int items = indexOf(stops, window->findChild<ItemList*>());
    const int page = indexOf(stops, window->findChild<ItemDetailView*>());
    // The search field must be the first stop, and the sidebar, item list and item page must
    // follow it in that order.
    EXPECT_EQ(indexOf(stops, search), 0);
    EXPECT_GT(list, 0) << "the sidebar";
    EXPECT_GT(items, list) << "the item list after the sidebar";
    EXPECT_GT(page, items) << "the item page after the list";
    // The page's copy and reveal buttons are stops.
    int copies = 0;
    // Stops are counted by names beginning with "Copy", so at least two copy buttons on the
    // login's page must be reachable by Tab.
    for (const Stop& stop : stops) copies += stop.name.startsWith(QStringLiteral("Copy"));
    EXPECT_GE(copies, 2) << "copy buttons of the item page";
}

TEST(FocusChain, TheSettingsWindowIsWalkedAndEveryStopIsNamedAndRinged) {
    MainWindowRig rig;
    rig.unlock();
    SettingsWindow window(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    ASSERT_TRUE(showForReal(&window, window.size()));
    auto* view = window.findChild<SettingsView*>();
    for (SettingsTab page : {SettingsTab::general, SettingsTab::security}) {
        SCOPED_TRACE(SettingsTabs::label(page).toStdString());
        // Clicking shows the page, and focus with TabFocusReason puts the keyboard on its tab,
        // where each walk begins.
        view->tabButton(page)->click();
        view->tabButton(page)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return view->tabButton(page)->hasFocus(); }));
        const std::vector<Stop> stops = walkTabChain(QStringLiteral("settings-") + SettingsTabs::label(page));
        for (const Stop& stop : stops) std::cout << "  stop " << describe(stop).toStdString() << "\n";
        EXPECT_GT(stops.size(), 2u);
        expectWellFormedStops(stops, &window);
    }
}

TEST(FocusChain, TheEditorIsWalkedAndEscapeClosesItAndGivesTheKeysBack) {
    MainWindowRig rig;
    rig.unlock();
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    auto* search = window->findChild<SearchField*>();
    ASSERT_TRUE(search->hasSearchFocus());
    // Setting the creating type opens the new-item sheet; the wait covers the sheet becoming
    // active and its first field getting focus.
    window->state().setCreatingType(ItemType::login);
    auto* sheets = window->findChild<ItemSheets*>();
    ASSERT_TRUE(waitUntil([&] { return sheets->newItemSheet() && sheets->newItemSheet()->isActiveWindow(); }));
    QDialog* sheet = sheets->newItemSheet();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }))
        << focusName().toStdString();
    // The window manager places the sheet after it is shown.
    ASSERT_TRUE(resizeForReal(sheet, sheet->size()));
    const std::vector<Stop> stops = walkTabChain(QStringLiteral("editor"));
    for (const Stop& stop : stops) std::cout << "  stop " << describe(stop).toStdString() << "\n";
    EXPECT_GT(stops.size(), 4u);
    expectWellFormedStops(stops, sheet);
    // The eyes are named for what they show ("Show password").
    for (const Stop& stop : stops)
        EXPECT_FALSE(stop.name.startsWith(QStringLiteral("Show ")) || stop.name.startsWith(QStringLiteral("Hide ")))
            << "no eye is a stop: " << stop.name.toStdString();

    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !sheets->newItemSheet(); }));
    // After Escape the keyboard returns to the search field that held it before the sheet opened.
    EXPECT_TRUE(waitUntil([&] { return search->hasSearchFocus(); })) << focusName().toStdString();
}

TEST(FocusChain, TheQuickAccessPanelKeepsTheKeysInItsFieldAndEscapeClosesIt) {
    SessionRig rig;
    QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
    QuickAccessPanel& panel = quickAccess.panel();
    // The locked face is tested first; the second pass unlocks and adds two items so the search
    // face appears.
    for (bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "search face" : "locked face");
        if (unlocked) {
            rig.unlock();
            addItems(rig.session(), {{.title = "Mail"}, {.title = "Bank"}});
        }
        quickAccess.controller.show();
        ASSERT_TRUE(waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return panel.isVisible() && panel.isActiveWindow() && focus && focus->window() == &panel;
        }));
        QWidget* field = unlocked ? static_cast<QWidget*>(panel.searchFace()->field())
                                  : static_cast<QWidget*>(panel.lockedFace()->field());
        EXPECT_EQ(QApplication::focusWidget(), field);
        const std::vector<Stop> stops = walkTabChain(unlocked ? QStringLiteral("quick-search") : QStringLiteral("quick-locked"));
        for (const Stop& stop : stops) std::cout << "  stop " << describe(stop).toStdString() << "\n";
        ASSERT_FALSE(stops.empty());
        // The walk must begin at the face's field, the widget that held focus when the panel was
        // shown.
        EXPECT_EQ(stops.front().widget, field);
        expectWellFormedStops(stops, &panel);
        // Escape hides the panel, so each pass opens it again with controller.show().
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
    }
}
