// Damaged items as a person meets them in the program's real windows under openbox, with real clicks, at the smallest,
// the default and a large size. An item whose file is damaged in its details: the Overview's Security card counts it
// from the unlock on, never "All items readable"; an item damaged after the unlock is counted as soon as its page has
// been opened, and the page names it by its title. With one item damaged in its details and another whose file cannot
// be read at all, every count agrees (the Overview, Settings › Vault, the export's warning) and every item counted is
// in All items, the second as an unreadable row whose page says so. Renderings, light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <algorithm>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "MainWindowRig.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/VaultFixtures.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/CardButton.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SummaryCard.h"
#include "UI/Main/UnreadableItemPage.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/ItemExportFlow.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/VaultSettings.h"
#include "WindowSizes.h"

namespace drovane::test {
namespace {

constexpr size_t itemsCard = 0;
constexpr size_t securityCard = 3;

class DamagedItemWindow : public ::testing::Test {
  protected:
    void damage(const ItemOverview& item) {
        damageDetails(rig.session->store()->itemsURL() / (item.id().uuidString() + ".vitem"));
    }

    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

    static OverviewCards* overview(const MainWindow& window) {
        return qobject_cast<OverviewCards*>(workspace(window)->detailPane()->overviewPage());
    }

    // Brings the Overview up as a person does (the list may take the keyboard with its first row as the window shows,
    // so it is a click away) and answers what the Security card's footer says once its cards show.
    QString securityFooter(MainWindow& window) {
        EXPECT_TRUE(MainWindowRig::clickOverview(window));
        OverviewCards* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            page = overview(window);
            return page && page->isVisible() && page->summaryCards().at(securityCard)->isVisible();
        })) << "the Overview does not show";
        EXPECT_TRUE(settleForReal(&window));
        if (!page) return QString();
        page->ensureWidgetVisible(page->summaryCards().at(securityCard));  // for the pictures
        return page->summaryCards().at(securityCard)->footer().value_or(QString());
    }

    // Clicks the row of item `id` in the list; false when it is not listed.
    static bool clickRow(const MainWindow& window, const UUID& id) {
        auto* list = workspace(window)->findChild<ItemList*>();
        auto* model = static_cast<ItemListModel*>(list->view()->model());
        const std::optional<int> row = model->row(id);
        EXPECT_TRUE(row) << "the item is not listed";
        if (!row) return false;
        const QModelIndex index = model->index(*row);
        list->view()->scrollTo(index);
        return click(list->view()->viewport(), list->view()->visualRect(index).center());
    }

    // Clicks the item's row in the list and waits for its page to have read what it can.
    ItemDetailView* open(const MainWindow& window, const ItemOverview& item) {
        EXPECT_TRUE(clickRow(window, item.id()));
        ItemDetailView* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            page = workspace(window)->detailPane()->itemPage();
            return page && page->isVisible() && page->overview().id() == item.id() &&
                   (page->details() || page->loadError());
        })) << "a click on the row did not open its page";
        return page;
    }

    MainWindowRig rig;
};

TEST_F(DamagedItemWindow, TheOverviewCountsEveryItemThatCannotBeOpenedAndThePageNamesIt) {
    rig.unlock();
    MainWindowRig::Login login;
    login.title = "Mail";
    const ItemOverview mail = rig.addLogin(login);
    login.title = "Bank";
    const ItemOverview bank = rig.addLogin(login);
    login.title = "Forum";
    rig.addLogin(login);
    rig.session->lock();
    rig.pump(0);
    damage(mail);  // while the program was not looking
    rig.unlock();
    rig.pump(0);
    damage(bank);  // after the vault was read

    for (const QSize size : eachWindowSize) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        ASSERT_TRUE(pointAt(QPoint(0, 0)));
        const bool bankOpenedBefore = rig.session->corruptIDs().size() == 2;
        EXPECT_EQ(securityFooter(*window), bankOpenedBefore ? "2 unreadable" : "1 unreadable");

        ItemDetailView* page = open(*window, bank);
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->errorLabel());
        EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Item \u201cBank\u201d is unreadable."));
        expectEveryLabelShowsItsText(page);
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            ASSERT_TRUE(settleForReal(window.get()));
            render(window.get(), QStringLiteral("damaged-item-page-%1-%2").arg(sizeName, dark ? "dark" : "light"));
        }

        for (const bool dark : {false, true}) {
            useAppearance(dark);
            EXPECT_EQ(securityFooter(*window), "2 unreadable");
            render(window.get(), QStringLiteral("damaged-item-overview-%1-%2").arg(sizeName, dark ? "dark" : "light"));
        }
        useAppearance(false);
    }
}

TEST_F(DamagedItemWindow, EveryCountAddsUpAndEveryCountedItemCanBeFound) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    rig.unlock();
    MainWindowRig::Login login;
    for (const char* title : {"Mail", "Bank", "Forum"}) {
        login.title = title;
        rig.addLogin(login);
    }
    login.title = "Xeno";
    const ItemOverview xeno = rig.addLogin(login);
    login.title = "Ghost";
    const ItemOverview ghost = rig.addLogin(login);
    rig.session->lock();
    rig.pump(0);
    // While the program was not looking: one item's details damaged, another's whole file.
    damage(xeno);
    writeBytes(rig.session->store()->itemsURL() / (ghost.id().uuidString() + ".vitem"), asBytes("not an item"));
    rig.unlock();
    rig.pump(0);
    ASSERT_EQ(rig.session->corruptIDs().size(), 2u);
    ASSERT_EQ(rig.session->itemCount(), 5u);

    for (const QSize size : eachWindowSize) {
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(sizeName.toStdString());
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        ASSERT_TRUE(pointAt(QPoint(0, 0)));
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            SCOPED_TRACE(appearance.toStdString());
            EXPECT_EQ(securityFooter(*window), "2 unreadable");
            OverviewCards* page = overview(*window);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->subtitle(), QStringLiteral("5 items \u00B7 0 favorites"));
            SummaryCard* items = page->summaryCards().at(itemsCard);
            EXPECT_EQ(items->value(), "5");
            for (const MenuRow* row : window->findChildren<MenuRow*>())
                if (row->isVisible() && row->title() == QStringLiteral("All items")) EXPECT_EQ(row->count(), 5u);
            render(window.get(), QStringLiteral("damaged-counts-overview-%1-%2").arg(sizeName, appearance));

            // The Items card leads to every item: the one whose file cannot be read is there, and says so.
            page->ensureWidgetVisible(items);
            ASSERT_TRUE(settleForReal(window.get()));
            ASSERT_TRUE(items->button() && click(items->button()));
            ASSERT_TRUE(waitUntil([&] { return window->state().selectionOrHome() == SidebarSelection::all(); }));
            auto* list = workspace(*window)->findChild<ItemList*>();
            EXPECT_EQ(list->view()->model()->rowCount(), 5);
            ASSERT_TRUE(clickRow(*window, ghost.id()));
            UnreadableItemPage* unreadable = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                rig.pump(0);
                unreadable = workspace(*window)->detailPane()->unreadablePage();
                return unreadable && unreadable->isVisible();
            })) << "a click on the unreadable row did not open its page";
            ASSERT_TRUE(settleForReal(window.get()));
            EXPECT_EQ(unreadable->titleLabel()->text(), UnreadableItemPage::titleText);
            EXPECT_EQ(unreadable->fileLabel()->text(),
                      "items/" + QString::fromStdString(ghost.id().uuidString()) + ".vitem");
            expectEveryLabelShowsItsText(unreadable);
            render(window.get(), QStringLiteral("damaged-counts-unreadable-page-%1-%2").arg(sizeName, appearance));
        }
        useAppearance(false);
    }

    // Settings › Vault counts the same, and the export counts what it can write and what it leaves out: 3 and 2.
    SettingsWindow settings(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    ASSERT_TRUE(showForReal(&settings, settings.size()));
    auto* view = settings.findChild<SettingsView*>();
    ASSERT_TRUE(click(view->tabButton(SettingsTab::vault)));
    ASSERT_TRUE(waitUntil([&] { return view->tab() == SettingsTab::vault; }));
    auto* vault = static_cast<VaultSettings*>(view->page(SettingsTab::vault));
    EXPECT_EQ(vault->itemCountLabel()->text(), "5");
    ASSERT_TRUE(click(vault->exportButton()));
    ASSERT_TRUE(waitUntil([&] { return vault->exportFlow().warning() && vault->exportFlow().warning()->isVisible(); }));
    QMessageBox* warning = vault->exportFlow().warning();
    EXPECT_EQ(warning->text(), "Export 3 items without encryption?");
    EXPECT_TRUE(warning->informativeText().endsWith(" 2 damaged items cannot be read and will not be in the file."))
        << warning->informativeText().toStdString();
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        ASSERT_TRUE(settleForReal(warning));
        expectEveryLabelShowsItsText(warning);
        render(warning, QStringLiteral("damaged-counts-export-warning-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
    warning->reject();
}

}  // namespace
}  // namespace drovane::test
