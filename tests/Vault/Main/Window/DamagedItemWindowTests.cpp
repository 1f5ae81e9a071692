// An item whose file is damaged in its details, as a person meets it in the program's real main window under openbox,
// with real clicks, at the smallest, the default and a large size: the Overview's Security card counts it from the
// unlock on, never "All items readable"; an item damaged after the unlock is counted as soon as its page has been
// opened, and the page names it by its title. Renderings of the page and the Overview, light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <algorithm>

#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "MainWindowRig.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SummaryCard.h"
#include "WindowSizes.h"

namespace drovane::test {
namespace {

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

    // Clicks the item's row in the list and waits for its page to have read what it can.
    ItemDetailView* open(const MainWindow& window, const ItemOverview& item) {
        auto* list = workspace(window)->findChild<ItemList*>();
        auto* model = static_cast<ItemListModel*>(list->view()->model());
        const std::optional<int> row = model->row(item.id());
        EXPECT_TRUE(row) << "the item is not listed";
        if (!row) return nullptr;
        const QModelIndex index = model->index(*row);
        list->view()->scrollTo(index);
        EXPECT_TRUE(click(list->view()->viewport(), list->view()->visualRect(index).center()));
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

}  // namespace
}  // namespace drovane::test
