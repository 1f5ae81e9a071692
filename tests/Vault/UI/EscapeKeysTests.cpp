// Escape over every popup, card and sheet of the main window, with real keys and clicks through the X server: each
// closes and the keyboard goes back to the control that had it before it opened.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <functional>
#include <memory>

#include "../QuickAccess/QuickAccessDoubles.h"
#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "FakeClipboard.h"
#include "FocusWalk.h"
#include "MainWindowRig.h"
#include "QuickAccess/QuickAccessController.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Main/CategoryRow.h"
#include "UI/Main/CollapsedMenu.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Main/MenuCardRow.h"
#include "UI/Main/MenuLookCard.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/Sidebar.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Main/SidebarList.h"
#include "UI/Main/TitleBand.h"
#include "UI/Main/WorkspaceRail.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Popup/InfoCard.h"
#include "UI/Popup/MenuList.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/QuickAccessInstallation.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/Tips/InfoTip.h"

using namespace drovane;
using namespace drovane::test;

namespace {

// A confirmation is open for the person once the desktop gave it the keyboard: a key pressed before goes elsewhere.
bool confirmationHasTheKeys() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isActiveWindow();
}

// The unlocked main window over a vault with one item, shown and selected, and the quick-access panel its menu
// opens.
struct Scene {
    Scene() {
        window = std::make_unique<MainWindow>(rig.environment(), AppParts::program(),
                                              [this](AppMenu::Action action, QWidget*) {
                                                  if (action == AppMenu::Action::toggleQuickAccess) controller.toggle();
                                              });
        window->state().setSelection(SidebarSelection::all());
        window->state().setSelectedItem(mail.id());
    }

    template <typename Widget>
    Widget* find() const {
        return window->findChild<Widget*>();
    }
    ItemSheets* sheets() const { return find<ItemSheets>(); }
    TitleBand* band() const { return find<TitleBand>(); }
    FooterMenuButton* footerButton() const { return find<SidebarFooter>()->menuButton(); }
    ItemEditor* newItemEditor() const { return sheets()->newItemEditor(); }

    MainWindowRig rig;
    ItemOverview mail = [this] {
        rig.unlock();
        rig.session->saveCategory(std::nullopt, QStringLiteral("Work"), QStringLiteral("briefcase"),
                                  QStringLiteral("blue"));
        return rig.addLogin({.title = "Mail"});
    }();
    ScriptedWorkspace desktop;
    QuickAccessController controller{desktop, QCoreApplication::applicationPid()};
    FakeClipboard clipboardAccess;
    Clipboard clipboard{clipboardAccess, rig.rig.time};
    QuickAccessInstallation quickAccess{controller, {*rig.session, clipboard, rig.rig.settings, rig.rig.time}};
    std::unique_ptr<MainWindow> window;
};

bool menuPanelOpen() {
    MenuPanel* panel = MenuPanelController::shared().panel();
    return panel && panel->isVisible();
}
// Whether the shared popup is open and shows a `Content` (a menu's rows, a card, a bubble).
template <typename Content>
bool panelShows() {
    return menuPanelOpen() && MenuPanelController::shared().panel()->findChild<Content*>();
}
bool contextMenuOpen() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }

// Whether a key pressed now reaches what just opened from `opener`. An open popup takes every key of this program.
// A sheet or dialog shows before the desktop gives it the keyboard; a key pressed before then goes to the window it
// blocks, which drops it. What opens inside the main window has the keys once the focus has left the opener.
bool keysReachWhatOpened(const QWidget* opener) {
    if (QApplication::activePopupWidget()) return true;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal == QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != opener && focus->window() == QApplication::activeWindow();
}
bool pressed(const QString& chord) { return pressKeys({chord}); }

// Moves the highlight of the open popup menu to its last row.
bool highlightLastRow() {
    auto* list = MenuPanelController::shared().panel()->findChild<MenuList*>();
    if (!list) return false;
    for (size_t i = 0; i < list->items().size() && list->highlighted() != list->items().back().id; ++i)
        if (!pressed(QStringLiteral("Down"))) return false;
    return list->highlighted() == list->items().back().id;
}

// Moves the sidebar's keyboard row to the category's and opens its menu, its first entry ready.
bool openCategoryMenu(Scene& scene) {
    auto* list = scene.find<SidebarList>();
    for (int i = 0; i < 12 && !qobject_cast<CategoryRow*>(list->currentRow()); ++i)
        if (!pressed(QStringLiteral("Down"))) return false;
    return qobject_cast<CategoryRow*>(list->currentRow()) && pressed(QStringLiteral("Menu")) &&
           waitUntil(contextMenuOpen);
}

// Opens the new-item sheet for a login from the New menu; the sheet has the keyboard in its Title afterwards.
bool openNewLoginSheet(Scene& scene) {
    return tabUntil([&] { return scene.band()->newButton()->hasFocus(); }) && pressed(QStringLiteral("space")) &&
           waitUntil(menuPanelOpen) && pressed(QStringLiteral("Return")) &&
           waitUntil([&] { return scene.newItemEditor() && scene.newItemEditor()->titleField()->hasFocus(); });
}

struct EscapeCase {
    const char* name;
    QSize windowSize;
    // Gets the scene ready and returns the control whose keyboard the popup takes (it has it when this returns).
    std::function<QWidget*(Scene&)> opener;
    // Opens the popup from there with real keys or clicks.
    std::function<bool(Scene&)> open;
    std::function<bool(Scene&)> isOpen;
};

// Puts the keyboard on `widget` with Tab.
QWidget* tabTo(QWidget* widget) {
    return tabUntil([widget] { return widget->hasFocus(); }, 60) ? widget : nullptr;
}

const QSize big(1040, 680);
const QSize narrow(800, 600);  // too narrow for the sidebar

const std::vector<EscapeCase>& cases() {
    static const std::vector<EscapeCase> table = {
        {"the New menu", big, [](Scene& s) { return tabTo(s.band()->newButton()); },
         [](Scene&) { return pressed(QStringLiteral("space")); }, [](Scene&) { return panelShows<MenuList>(); }},
        {"the new-item sheet", big, [](Scene& s) { return tabTo(s.band()->newButton()); },
         [](Scene&) {
             return pressed(QStringLiteral("space")) && waitUntil(menuPanelOpen) && pressed(QStringLiteral("Return"));
         },
         [](Scene& s) { return s.sheets()->newItemSheet() != nullptr; }},
        {"the edit sheet", big, [](Scene& s) { return tabTo(s.find<ItemDetailView>()->editPill()); },
         [](Scene&) { return pressed(QStringLiteral("space")); },
         [](Scene& s) { return s.sheets()->editSheet() != nullptr; }},
        {"the delete confirmation", big, [](Scene& s) { return tabTo(s.find<ItemDetailView>()->deleteButton()); },
         [](Scene&) { return pressed(QStringLiteral("space")); },
         [](Scene&) { return confirmationHasTheKeys(); }},
        {"the application menu card", big, [](Scene& s) { return tabTo(s.footerButton()); },
         [](Scene&) { return pressed(QStringLiteral("space")); }, [](Scene&) { return panelShows<MainMenuCard>(); }},
        {"the quick-access panel from the menu card", big, [](Scene& s) { return tabTo(s.footerButton()); },
         [](Scene&) {
             if (!pressed(QStringLiteral("space")) || !waitUntil(menuPanelOpen)) return false;
             auto* card = MenuPanelController::shared().panel()->findChild<MainMenuCard*>();
             return card && click(card->row(MainMenu::Action::quickAccess));
         },
         [](Scene& s) { return s.quickAccess.panel().isVisible() && s.quickAccess.panel().isActiveWindow(); }},
        {"a sidebar row's menu", big, [](Scene& s) { return tabTo(s.find<SidebarList>()); },
         [](Scene&) {
             return pressKeys({QStringLiteral("Down"), QStringLiteral("Menu")});
         },
         [](Scene&) { return contextMenuOpen(); }},
        {"a sidebar row's look card", big, [](Scene& s) { return tabTo(s.find<SidebarList>()); },
         [](Scene&) {
             return pressKeys({QStringLiteral("Down"), QStringLiteral("Menu")}) && waitUntil(contextMenuOpen) &&
                    pressKeys({QStringLiteral("Down"), QStringLiteral("Return")});
         },
         [](Scene&) { return panelShows<MenuLookCard>(); }},
        {"the sidebar's new-category draft", big, [](Scene& s) { return tabTo(s.find<Sidebar>()->addButton()); },
         [](Scene& s) {
             if (!pressed(QStringLiteral("space"))) return false;
             s.rig.pump(1);  // the draft comes in with an animation
             return true;
         },
         [](Scene& s) {
             QWidget* draft = s.find<Sidebar>()->draftRow();
             return draft && draft->isVisible() && draft->isAncestorOf(QApplication::focusWidget());
         }},
        {"a category's edit card", big, [](Scene& s) { return tabTo(s.find<SidebarList>()); },
         [](Scene& s) { return openCategoryMenu(s) && pressed(QStringLiteral("Return")); },
         [](Scene&) { return panelShows<LookEditorCard>(); }},
        {"a category's delete confirmation", big, [](Scene& s) { return tabTo(s.find<SidebarList>()); },
         [](Scene& s) {
             return openCategoryMenu(s) && pressKeys({QStringLiteral("Up"), QStringLiteral("Return")});
         },
         [](Scene&) { return confirmationHasTheKeys(); }},
        {"a menu entry's look menu in the collapsed menu", narrow,
         [](Scene& s) { return tabTo(s.find<CollapsedMenu>()->items().front()); },
         [](Scene&) { return pressed(QStringLiteral("Menu")); }, [](Scene&) { return panelShows<MenuList>(); }},
        {"the item list's menu", big, [](Scene& s) { return tabTo(s.find<ItemList>()->view()); },
         [](Scene&) { return pressed(QStringLiteral("Menu")); }, [](Scene&) { return contextMenuOpen(); }},
        {"a workspace tile's menu", big, [](Scene& s) { return tabTo(s.find<WorkspaceRailTile>()); },
         [](Scene&) { return pressed(QStringLiteral("Menu")); }, [](Scene&) { return contextMenuOpen(); }},
        {"a workspace tile's look card", big, [](Scene& s) { return tabTo(s.find<WorkspaceRailTile>()); },
         [](Scene&) {
             return pressed(QStringLiteral("Menu")) && waitUntil(contextMenuOpen) &&
                    pressKeys({QStringLiteral("Down"), QStringLiteral("Return")});
         },
         [](Scene&) { return panelShows<LookEditorCard>(); }},
        {"the new-workspace card", big, [](Scene& s) { return tabTo(s.find<WorkspaceRail>()->addButton()); },
         [](Scene&) { return pressed(QStringLiteral("space")); }, [](Scene&) { return panelShows<LookEditorCard>(); }},
        {"New > Category at full width: the sidebar's draft", big,
         [](Scene& s) { return tabTo(s.band()->newButton()); },
         [](Scene& s) {
             if (!pressed(QStringLiteral("space")) || !waitUntil(menuPanelOpen) || !highlightLastRow() ||
                 !pressed(QStringLiteral("Return")))
                 return false;
             s.rig.pump(1);
             return true;
         },
         [](Scene& s) {
             QWidget* draft = s.find<Sidebar>() ? s.find<Sidebar>()->draftRow() : nullptr;
             return draft && draft->isVisible() && draft->isAncestorOf(QApplication::focusWidget());
         }},
        {"New > Category in a narrow window: the new-category card", narrow,
         [](Scene& s) { return tabTo(s.band()->newButton()); },
         [](Scene&) {
             return pressed(QStringLiteral("space")) && waitUntil(menuPanelOpen) && highlightLastRow() &&
                    pressed(QStringLiteral("Return"));
         },
         [](Scene&) { return panelShows<LookEditorCard>(); }},
        {"the editor's category menu", big,
         [](Scene& s) -> QWidget* {
             if (!openNewLoginSheet(s)) return nullptr;
             return tabTo(s.newItemEditor()->findChild<Dropdown*>());
         },
         [](Scene&) { return pressed(QStringLiteral("space")); }, [](Scene&) { return panelShows<MenuList>(); }},
        {"the editor's info bubble", big,
         [](Scene& s) -> QWidget* {
             if (!openNewLoginSheet(s)) return nullptr;
             return tabTo(s.newItemEditor()->findChild<InfoTip*>());
         },
         [](Scene&) { return pressed(QStringLiteral("space")); }, [](Scene&) { return panelShows<InfoCard>(); }},
    };
    return table;
}

}  // namespace

TEST(EscapeKeys, EveryPopupOfTheMainWindowClosesOnEscapeAndGivesTheKeysBack) {
    for (const EscapeCase& escape : cases()) {
        SCOPED_TRACE(escape.name);
        Scene scene;
        ASSERT_TRUE(showForReal(scene.window.get(), escape.windowSize));
        scene.rig.pump(1);
        ASSERT_TRUE(pressed(QStringLiteral("ctrl+f")));
        QWidget* opener = escape.opener(scene);
        ASSERT_NE(opener, nullptr) << focusName().toStdString();
        ASSERT_TRUE(escape.open(scene));
        // Bounds for a busy machine, where the window manager may take seconds to hand over the keyboard.
        ASSERT_TRUE(waitUntil([&] { return escape.isOpen(scene); }, 20000)) << focusName().toStdString();
        ASSERT_TRUE(waitUntil([&] { return keysReachWhatOpened(opener); }, 20000))
            << "the keyboard stays on " << focusName().toStdString();

        ASSERT_TRUE(pressed(QStringLiteral("Escape")));
        EXPECT_TRUE(waitUntil([&] { return !escape.isOpen(scene); }, 20000)) << "still open";
        EXPECT_TRUE(waitUntil([&] { return opener->hasFocus(); }, 20000))
            << "the keyboard is on " << focusName().toStdString();
    }
}
