// The Sync, Browsers and Vault pages of the settings window walked with real Tab presses from the tab bar, in the
// light and the dark appearance: every control a person can reach is a stop, in reading order, named apart from the
// others, announced with the role of its kind and ringed while it has the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <iostream>
#include <set>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "DesktopInput.h"
#include "FocusWalk.h"
#include "MainWindowRig.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Settings/BrowserRow.h"
#include "UI/Settings/BrowserSettings.h"
#include "UI/Settings/SettingsPage.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"

using namespace drovane;
using namespace drovane::test;

namespace {

// What a screen reader should announce each kind of control on these pages as.
QAccessible::Role expectedRole(const QWidget* control) {
    if (qobject_cast<const QLineEdit*>(control)) return QAccessible::EditableText;
    if (qobject_cast<const Dropdown*>(control)) return QAccessible::ComboBox;
    if (qobject_cast<const SettingsSwitch*>(control)) return QAccessible::CheckBox;
    if (qobject_cast<const SettingsTabButton*>(control)) return QAccessible::PageTab;
    return QAccessible::PushButton;
}

// Walks `page` of `window` from its tab button, checks what the walk found and returns its stops.
std::vector<Stop> walkPage(SettingsWindow& window, SettingsTab page, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    auto* view = window.findChild<SettingsView*>();
    if (!click(view->tabButton(page))) ADD_FAILURE() << "no click";
    // A click takes the keyboard along only from another tab; from inside the page Tab comes round to the bar.
    if (!waitUntil([&] { return view->tab() == page; }) || !tabUntil([&] { return view->tabButton(page)->hasFocus(); }))
        ADD_FAILURE() << "the tab has no keyboard: " << focusName().toStdString();
    // The window takes the page's height; the window manager places it again.
    if (!resizeForReal(&window, window.size())) ADD_FAILURE() << "not placed";

    const std::vector<Stop> stops = walkTabChain(QStringLiteral("settings-") + name);
    for (const Stop& stop : stops) std::cout << "  stop " << describe(stop).toStdString() << "\n";
    if (stops.empty()) return stops;
    EXPECT_EQ(stops.front().widget, view->tabButton(page)) << "from the tab bar";
    expectWellFormedStops(stops, &window);
    expectReadingOrder(stops);
    std::set<QString> names;
    for (const Stop& stop : stops) {
        SCOPED_TRACE(describe(stop).toStdString());
        if (stop.widget) EXPECT_EQ(stop.role, expectedRole(stop.widget));
        EXPECT_TRUE(names.insert(stop.name).second) << "a name of its own";
        // A ring, not a caret alone (a line of some 15 pixels).
        if (!stop.unfocused.isNull()) EXPECT_GE(changedPixels(stop.focused, stop.unfocused), 60) << "a ring";
    }
    for (QWidget* control : tabReachableControls(view->page(page)))
        EXPECT_GE(indexOf(stops, control), 0)
            << "not reached: " << control->metaObject()->className() << " " << control->accessibleName().toStdString();
    return stops;
}

const Stop* stopOf(const std::vector<Stop>& stops, const QWidget* widget) {
    const int index = indexOf(stops, widget);
    return index < 0 ? nullptr : &stops[size_t(index)];
}

}  // namespace

TEST(FocusChain, TheSyncBrowsersAndVaultPagesAreWalkedInReadingOrderAndEveryControlIsAStop) {
    MainWindowRig rig;
    // Two workspaces (adding one switches to it; back to the first).
    const UUID personal = rig.session->activeWorkspaceID();
    rig.session->addWorkspace(QStringLiteral("Work"), {}, {});
    rig.pump(0);
    rig.session->switchWorkspace(personal);
    rig.pump(0);
    rig.unlock();
    ASSERT_EQ(rig.session->state(), VaultSession::State::unlocked);
    // A stored method with its categories and an item with its own setting: every row of the Sync page.
    rig.session->saveCategory(std::nullopt, QStringLiteral("Work"), QStringLiteral("briefcase"),
                              QStringLiteral("blue"));
    rig.session->saveCategory(std::nullopt, QStringLiteral("Home"), QStringLiteral("house"), QStringLiteral("green"));
    const ItemOverview mail = rig.addLogin({.title = "Mail"});
    rig.sync->apply(RemoteConfig::folder(rig.rig.dataHome() / "remote"), std::nullopt, true);
    rig.sync->setChoice(SyncCoordinator::ItemSyncChoice::never, mail.id());
    rig.pump(0);

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        SettingsWindow window(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
        ASSERT_TRUE(showForReal(&window, window.size()));
        auto* view = window.findChild<SettingsView*>();
        const QString appearance = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        const std::vector<Stop> sync = walkPage(window, SettingsTab::sync, QStringLiteral("Sync") + appearance);
        EXPECT_EQ(sync.size(), 10u) << "tab, method, folder, Choose, Test, Sync now, three toggles, Reset";
        auto* chooser = view->page(SettingsTab::sync)->findChild<Dropdown*>();
        ASSERT_NE(chooser, nullptr);
        if (const Stop* stop = stopOf(sync, chooser)) {
            EXPECT_EQ(stop->name, QStringLiteral("Sync method")) << "the row's label, not the option shown";
            EXPECT_EQ(QAccessible::queryAccessibleInterface(chooser)->text(QAccessible::Value),
                      QStringLiteral("Synced folder"));
        }

        // Another method chosen from the keyboard: its empty fields are stops too.
        ASSERT_TRUE(tabUntil([&] { return chooser->hasFocus(); })) << focusName().toStdString();
        ASSERT_TRUE(pressKeys({QStringLiteral("space")}));
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        ASSERT_TRUE(pressKeys({QStringLiteral("Down"), QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] { return chooser->accessibilityValue() == QStringLiteral("GitHub"); }))
            << chooser->accessibilityValue().toStdString();
        const std::vector<Stop> github =
            walkPage(window, SettingsTab::sync, QStringLiteral("Sync-github") + appearance);
        EXPECT_EQ(github.size(), 12u) << "tab, method, five fields, Sync now, three toggles, Reset";

        // The browsers this computer has, each missing its connection; with one connected (to another copy's host),
        // its remove and reinstall buttons are stops too.
        walkPage(window, SettingsTab::browsers, QStringLiteral("Browsers") + appearance);
        auto* browsers = static_cast<BrowserSettings*>(view->page(SettingsTab::browsers));
        for (BrowserConnections::Browser browser : NativeMessagingInstaller::allBrowsers) {
            BrowserRow* row = browsers->row(browser);
            if (!row->isVisible()) continue;
            NativeMessagingInstaller::install(browser, "/bin/true");
            browsers->refresh();
            ASSERT_TRUE(row->reinstallButton()->isVisible());
            const std::vector<Stop> connected =
                walkPage(window, SettingsTab::browsers, QStringLiteral("Browsers-connected") + appearance);
            EXPECT_GT(indexOf(connected, row->removeButton()), 0);
            EXPECT_GT(indexOf(connected, row->reinstallButton()), indexOf(connected, row->removeButton()));
            NativeMessagingInstaller::remove(browser);
            browsers->refresh();
            break;
        }

        const std::vector<Stop> vault = walkPage(window, SettingsTab::vault, QStringLiteral("Vault") + appearance);
        EXPECT_EQ(vault.size(), 12u) << "tab, two rows (five controls), Add workspace, folder, four buttons";
        // Rows made again while the page shows (a workspace renamed) keep their place in the chain.
        const Workspace work = rig.session->workspaces().back();
        rig.session->updateWorkspace(work.id, QString::fromStdString(work.name) + QStringLiteral(" again"),
                                     QStringLiteral("house"), QStringLiteral("green"));
        rig.pump(0);
        const std::vector<Stop> rebuilt =
            walkPage(window, SettingsTab::vault, QStringLiteral("Vault-rebuilt") + appearance);
        EXPECT_EQ(rebuilt.size(), vault.size());
    }
    useAppearance(false);
}
