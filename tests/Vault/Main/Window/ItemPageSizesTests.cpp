// The item page in the program's real main window under openbox, used with real pointer clicks through the X
// server: opened in a category at the default size (the page's choice between labelled and icon actions once fed on
// itself until the stack ran out), and a sweep of window widths from the smallest to 1920 with an item whose title,
// user name, category, websites and tags are all long: every action and copy button lies wholly inside the detail
// pane, 24 points in from its edges, and a real click reaches it. Renderings at the smallest width and at 1040,
// light and dark. In a window too low for its content, the scroll bars of the list, the item page, the Overview
// page and the menu column stay inside their card's rounded corners and beside the rows and cards they scroll.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "MainWindowRig.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/FieldRowView.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemDetail/OneTimeCodeRow.h"
#include "UI/ItemDetail/UsedInSection.h"
#include "UI/ItemDetail/UsedTile.h"
#include "UI/Main/Block.h"
#include "UI/Main/CategoryRow.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/OverviewCards.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Scrollers/RoundedScroller.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane::test {
namespace {

// RFC 6238's SHA-1 key in Base32.
const std::string seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

class ItemPageSizes : public ::testing::Test {
  protected:
    ItemPageSizes() {
        rig.unlock();
        category = *rig.session->saveCategory(std::nullopt, QStringLiteral("Work"), QStringLiteral("briefcase"),
                                              QStringLiteral("blue"));
        rig.pump(0);
    }

    std::unique_ptr<MainWindow> showWindow(QSize size) {
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        EXPECT_TRUE(showForReal(window.get(), size));
        return window;
    }

    static MainWorkspace* workspace(const MainWindow& window) {
        return qobject_cast<MainWorkspace*>(window.content());
    }

    ItemDetailView* page(const MainWindow& window) { return workspace(window)->detailPane()->itemPage(); }

    // Clicks the item's row in the list, as a person would, and waits for its page to show its details.
    ItemDetailView* open(const MainWindow& window, const UUID& id) {
        auto* list = workspace(window)->findChild<ItemList*>();
        auto* model = static_cast<ItemListModel*>(list->view()->model());
        const std::optional<int> row = model->row(id);
        EXPECT_TRUE(row) << "the item is not listed";
        if (!row) return nullptr;
        const QModelIndex index = model->index(*row);
        list->view()->scrollTo(index);
        const QRect rect = list->view()->visualRect(index);
        EXPECT_TRUE(click(list->view()->viewport(), rect.center()));
        rig.pump(0);
        ItemDetailView* shown = page(window);
        EXPECT_TRUE(shown && shown->overview().id() == id) << "a click on the row did not open its page";
        if (!shown || shown->overview().id() != id) return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            return shown->details().has_value() && shown->size() == shown->parentWidget()->size();
        }));
        QApplication::processEvents();  // the page lays out its loaded sections
        return shown;
    }

    MainWindowRig rig;
    UUID category;
};

TEST_F(ItemPageSizes, AClickOnALoginInACategoryAtTheDefaultSizeShowsItsPage) {
    MainWindowRig::Login login;
    login.category = category;
    const ItemOverview mail = rig.addLogin(login);
    auto window = showWindow(MainWindow::defaultSize);
    CategoryRow* work = nullptr;
    for (CategoryRow* row : workspace(*window)->findChildren<CategoryRow*>())
        if (row->category().id == category && row->isVisible()) work = row;
    ASSERT_TRUE(work);
    ASSERT_TRUE(click(work));
    ASSERT_EQ(window->state().selectionOrHome(), SidebarSelection::category(category));

    ItemDetailView* shown = open(*window, mail.id());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(reachableByClick(shown->deleteButton()));

    // A new login with a website saved while the category shows opens its page too.
    login.title = "Bank";
    login.urls = {"https://bank.example.com"};
    const ItemOverview bank = rig.addLogin(login);
    ASSERT_TRUE(open(*window, bank.id()));
    EXPECT_EQ(page(*window)->titleLabel()->text(), "Bank");
}

// The buttons a person uses on the page, as shown now.
std::vector<QWidget*> pageButtons(const ItemDetailView& page) {
    std::vector<QWidget*> buttons;
    if (page.showsLabelledActions()) {
        buttons = {page.rotatePill(), page.editPill()};
    } else {
        buttons = {page.rotateIcon(), page.editIcon()};
    }
    buttons.push_back(page.deleteButton());
    for (FieldRowView* row : page.fieldRowViews()) {
        if (row->revealButton()) buttons.push_back(row->revealButton());
        buttons.push_back(row->copyButton());
    }
    if (page.codeRow()) buttons.push_back(page.codeRow()->copyButton());
    if (page.usedInSection())
        for (UsedTile* tile : page.usedInSection()->tiles()) buttons.push_back(tile);
    if (page.historyCard())
        for (PillButton* copy : page.historyCard()->copyButtons()) buttons.push_back(copy);
    return buttons;
}

TEST_F(ItemPageSizes, EveryButtonOfTheItemPageLiesInItsPaneAndTakesAClickAtEveryWidth) {
    MainWindowRig::Login login;
    login.title =
        "Quarterly payroll and pension administration portal for the northern regional finance office staff";
    login.title.resize(90);
    login.username = "firstname.middlename.lastname.with-a-very-long-suffix@subdivision.example-company.co.uk";
    login.urls = {"https://payroll.example.com/login", "https://pensions.example.co.uk", "intranet.example.org/hr",
                  "https://a-rather-long-host-name-for-a-login-page.example.net/sign-in"};
    login.tags = {"finance", "payroll", "shared-with-the-whole-regional-office-team", "quarterly", "pension"};
    ASSERT_TRUE(rig.session->saveCategory(category,
                                          QStringLiteral("Finance department and the regional payroll office"),
                                          QStringLiteral("briefcase"), QStringLiteral("blue")));
    login.category = category;
    const ItemOverview item = rig.addLogin(login);
    // A second save with a code and notes: the first password goes to the history.
    ASSERT_TRUE(test::saved(*rig.session, item, ItemDetails({{"password", "a-newer-password-without-any-blanks-in-it"},
                                                     {"totpSeed", seed},
                                                     {"notes", "Ask the office for the hardware token."}},
                                                    {})));
    rig.pump(0);

    auto window = showWindow(MainWindow::defaultSize);
    window->state().setSelection(SidebarSelection::category(category));
    rig.pump(0);
    for (int width : {MainWindow::minimumSize.width(), 800, 904, 1040, 1366, 1920}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeForReal(window.get(), QSize(width, 680)));
        window->state().setSelectedItem(std::nullopt);
        rig.pump();  // the menu's spring, where the width expanded or collapsed it
        ASSERT_FALSE(workspace(*window)->isAnimating());
        ItemDetailView* shown = open(*window, item.id());
        ASSERT_TRUE(shown);
        QWidget* pane = workspace(*window)->detailPane();
        auto* scroll = shown->findChild<QScrollArea*>();
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        EXPECT_TRUE(shown->titleLabel()->shownText().endsWith(QChar(0x2026)));

        for (QWidget* button : pageButtons(*shown)) {
            SCOPED_TRACE(button->metaObject()->className() + (" " + button->toolTip()).toStdString());
            scroll->ensureWidgetVisible(button, 0, 24);
            QApplication::processEvents();
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(liesWithin(button, pane, 24));
            EXPECT_TRUE(reachableByClick(button));
        }
        for (WrappingLabel* line : shown->findChildren<WrappingLabel*>()) {
            SCOPED_TRACE(line->text().toStdString());
            if (!line->isVisible()) continue;
            scroll->ensureWidgetVisible(line, 0, 24);
            QApplication::processEvents();
            EXPECT_TRUE(liesWithin(line, pane, 24));
        }

        // A real click on the password's eye shows it, another hides it again.
        FieldRowView* password = nullptr;
        for (FieldRowView* row : shown->fieldRowViews())
            if (row->row().key == "password") password = row;
        ASSERT_TRUE(password);
        scroll->ensureWidgetVisible(password->revealButton(), 0, 24);
        QApplication::processEvents();
        ASSERT_TRUE(click(password->revealButton()));
        EXPECT_TRUE(password->isShown());
        ASSERT_TRUE(click(password->revealButton()));
        EXPECT_FALSE(password->isShown());
    }
}

// The pill `bar` draws with the pointer over it (the thicker one) where its knob is now, in `card`'s coordinates.
QRectF hoveredPill(const QScrollBar* bar, const QWidget* card) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect knob = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const std::optional<QRectF> pill = RoundedScroller::knobPill(QRectF(bar->rect()), QRectF(knob), true);
    return pill ? pill->translated(bar->mapTo(card, QPoint())) : QRectF();
}

// Scrolled to the top and to the end, `bar`'s pill lies inside `card`'s rounded outline and overlaps none of the
// rectangles `beside` gives (in `card`'s coordinates).
void expectBarInsideTheCorners(const char* what, QScrollBar* bar, const QWidget* card, double radius,
                               const std::function<std::vector<QRect>()>& beside) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(bar->isVisible() && bar->maximum() > 0) << "nothing to scroll";
    const QPainterPath outline = Theme::continuousRoundedRect(QRectF(card->rect()), radius);
    for (int value : {bar->minimum(), bar->maximum()}) {
        SCOPED_TRACE(value == bar->minimum() ? "at the top" : "at the end");
        bar->setValue(value);
        QApplication::processEvents();
        const QRectF pill = hoveredPill(bar, card);
        ASSERT_FALSE(pill.isEmpty());
        EXPECT_TRUE(outline.contains(pill)) << "the bar runs into a corner of the card";
        for (const QRect& item : beside()) {
            EXPECT_FALSE(pill.intersects(QRectF(item)))
                << "the bar (" << pill.x() << ", " << pill.y() << ", " << pill.width() << " x " << pill.height()
                << ") lies over what it scrolls (" << item.x() << ", " << item.y() << ", " << item.width() << " x "
                << item.height() << ")";
        }
    }
}

// Where the visible widgets of `kind` inside `root` lie, in `card`'s coordinates.
template <typename Kind>
std::vector<QRect> placesOf(const QWidget* root, const QWidget* card) {
    std::vector<QRect> places;
    for (const Kind* widget : root->findChildren<Kind*>())
        if (widget->isVisible()) places.emplace_back(widget->mapTo(card, QPoint()), widget->size());
    return places;
}

TEST_F(ItemPageSizes, ScrollBarsStayInsideTheCardsAndBesideTheirRows) {
    MainWindowRig::Login login;
    login.urls = {"https://a.example", "https://b.example", "https://c.example", "https://d.example"};
    login.category = category;
    const ItemOverview item = rig.addLogin(login);
    ASSERT_TRUE(test::saved(*rig.session, item, ItemDetails({{"password", "a-newer-password"},
                                                     {"totpSeed", seed},
                                                     {"notes", "Ask the office for the hardware token."}},
                                                    {})));
    for (int i = 0; i < 30; ++i) {
        MainWindowRig::Login more;
        more.title = "Item " + std::to_string(i);
        more.category = category;
        rig.addLogin(more);
    }
    rig.pump(0);

    for (const auto [width, dark] : {std::pair{MainWindow::minimumSize.width(), false},
                                     {1040, false},
                                     {MainWindow::minimumSize.width(), true},
                                     {1040, true}}) {
        SCOPED_TRACE(width);
        useAppearance(dark);
        auto window = showWindow(QSize(width, MainWindow::minimumSize.height()));
        MainWorkspace* shown = workspace(*window);
        window->state().setSelection(SidebarSelection::category(category));
        rig.pump(0);
        ItemDetailView* itemPage = open(*window, item.id());
        ASSERT_TRUE(itemPage);

        QListView* list = shown->findChild<ItemList*>()->view();
        Block* listCard = shown->listBlock();
        expectBarInsideTheCorners("the list", list->verticalScrollBar(), listCard, Block::cornerRadius, [&] {
            std::vector<QRect> rows;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                // Rows are drawn clipped to the viewport.
                const QRect place = list->visualRect(list->model()->index(row, 0)) & list->viewport()->rect();
                if (!place.isEmpty())
                    rows.emplace_back(list->viewport()->mapTo(listCard, place.topLeft()), place.size());
            }
            return rows;
        });

        Block* detailCard = shown->detailBlock();
        expectBarInsideTheCorners("the item page", itemPage->findChild<QScrollArea*>()->verticalScrollBar(), detailCard,
                                  Block::cornerRadius, [&] { return placesOf<Card>(itemPage, detailCard); });

        window->state().setSelection(SidebarSelection::home());
        rig.pump(0);
        auto* overview = shown->findChild<OverviewCards*>();
        ASSERT_TRUE(overview && overview->isVisible());
        expectBarInsideTheCorners("the Overview", overview->verticalScrollBar(), detailCard, Block::cornerRadius,
                                  [&] { return placesOf<Card>(overview, detailCard); });

        // The collapsed rail has no scroll bar.
        auto* menu = qobject_cast<MenuColumn*>(shown->menuColumn());
        if (menu->isExpanded()) {
            auto* menuScroller = menu->content()->findChild<QScrollArea*>();
            expectBarInsideTheCorners("the menu column", menuScroller->verticalScrollBar(), menu,
                                      MenuColumn::cornerRadius, [] { return std::vector<QRect>(); });
        }

        const QImage picture =
            render(window.get(), QStringLiteral("scrolling-window-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        EXPECT_TRUE(showsSomething(picture));
    }
    useAppearance(false);
}

TEST_F(ItemPageSizes, Renderings) {
    MainWindowRig::Login login;
    login.title = "Payroll and pension administration portal of the northern regional finance office";
    login.username = "firstname.lastname.with-a-very-long-suffix@subdivision.example-company.co.uk";
    login.urls = {"https://payroll.example.com/login", "https://pensions.example.co.uk"};
    login.tags = {"finance", "payroll", "shared-with-the-regional-office", "quarterly"};
    login.category = category;
    const ItemOverview item = rig.addLogin(login);
    for (int width : {MainWindow::minimumSize.width(), 1040}) {
        for (bool dark : {false, true}) {
            useAppearance(dark);
            auto window = showWindow(QSize(width, 680));
            window->state().setSelection(SidebarSelection::category(category));
            rig.pump(0);
            ASSERT_TRUE(open(*window, item.id()));
            const QImage picture = render(
                window.get(), QStringLiteral("item-page-in-window-%1-%2").arg(width).arg(dark ? "dark" : "light"));
            EXPECT_TRUE(showsSomething(picture));
        }
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
