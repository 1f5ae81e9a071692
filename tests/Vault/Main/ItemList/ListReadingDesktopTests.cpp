// Long names in the list as a person reads them in the program's real main window under openbox, with the real
// pointer and keyboard: a category named "Infrastructure and Cloud Providers" heads its list, and a search in it,
// whole or ending in an ellipsis that gives the name all the room the header has, with the whole name under the
// pointer, at the smallest, the default and a large size, light and dark; its sidebar row and a long item title tell
// the whole of themselves under the pointer; a row's menu writes its entries alike; and an item's page goes when the
// item leaves the list (another menu entry, a search that finds nothing, an empty new category).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <map>
#include <QAccessible>
#include <QMenu>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "MainWindowRig.h"
#include "Session/VaultSession.h"
#include "UI/Main/CategoryDraftRow.h"
#include "UI/Main/CountBadge.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemRowDelegate.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/Sidebar.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"
#include "WaitUntil.h"
#include "WindowSizes.h"

namespace drovane::test {
namespace {

const QString longName = QStringLiteral("Infrastructure and Cloud Providers");
const std::string longTitle = "Production database console for the eu-west cluster";

class ListReading : public ::testing::Test {
  protected:
    ListReading() {
        rig.unlock();
        category = *rig.session->saveCategory(std::nullopt, longName, QStringLiteral("folder"), QStringLiteral("blue"));
        rig.pump(0);
        console = rig.addLogin(
            {.title = longTitle, .username = "ops-automation@infrastructure.example.com", .category = category});
        mail = rig.addLogin({.title = "Mail", .category = category});
    }

    std::unique_ptr<MainWindow> showWindow(QSize size) {
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        EXPECT_TRUE(showForReal(window.get(), size));
        rig.pump();  // the columns settle at the width's layout
        return window;
    }

    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }
    static ItemList* list(const MainWindow& window) { return workspace(window)->findChild<ItemList*>(); }

    // The sidebar row or rail tile that selects `name`, as the menu column shows it now.
    static QAbstractButton* menuButton(const MainWindow& window, const QString& name) {
        auto* column = qobject_cast<MenuColumn*>(workspace(window)->menuColumn());
        for (QAbstractButton* button : column->content()->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->accessibleName() == name) return button;
        return nullptr;
    }

    // Clicks the menu entry `name` as a person does.
    bool choose(const MainWindow& window, const QString& name) {
        QAbstractButton* button = menuButton(window, name);
        if (!button || !click(button)) return false;
        rig.pump(0);
        return true;
    }

    // The visible rectangle of `item`'s row in the list's viewport.
    static QRect rowRect(const MainWindow& window, const UUID& id) {
        QListView* view = list(window)->view();
        const auto* model = static_cast<const ItemListModel*>(view->model());
        const std::optional<int> row = model->row(id);
        if (!row) return {};
        view->scrollTo(model->index(*row));
        return view->visualRect(model->index(*row));
    }

    bool clickRow(const MainWindow& window, const UUID& id) {
        const QRect rect = rowRect(window, id);
        if (rect.isEmpty() || !click(list(window)->view()->viewport(), rect.center())) return false;
        rig.pump(0);
        return window.state().selectedItem() == id;
    }

    // The list's header title reads `text`: whole, or cut with an ellipsis where the header leaves it no more room
    // than it has, with the whole text under the pointer.
    void expectTitleReads(const MainWindow& window, const QString& text) {
        ItemList* shown = list(window);
        auto* title = qobject_cast<ElidedLabel*>(static_cast<QWidget*>(shown->titleLabel()));
        ASSERT_NE(title, nullptr) << "the header's title cannot end in an ellipsis";
        EXPECT_EQ(title->text(), text);
        if (title->shownText() == text) return;
        EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
        // Cut only where the name has all the room up to the count (the header's padding and the spacing aside).
        const QWidget* header = title->parentWidget();
        const int room = header->width() - 2 * 18 - shown->countBadge()->width();
        EXPECT_GE(title->width(), room - 2 * 10 - 1) << "the title is cut with room to spare";
        EXPECT_EQ(toolTipAt(title, QPoint(8, title->height() / 2)).value_or(QString()), text)
            << "the title's tooltip: " << title->toolTip().toStdString();
    }

    MainWindowRig rig;
    UUID category;
    std::optional<ItemOverview> console;
    std::optional<ItemOverview> mail;
};

TEST_F(ListReading, ALongCategoryHeadsItsListAndASearchInItWholeOrEndingInAnEllipsis) {
    for (const auto& [size, dark] : everyWindowSize) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (dark ? " dark" : " light"));
        useAppearance(dark);
        auto window = showWindow(size);
        ASSERT_TRUE(choose(*window, longName));
        ASSERT_EQ(window->state().selection(), SidebarSelection::category(category));
        ASSERT_TRUE(clickRow(*window, mail->id()));  // a selected row in the renderings
        expectTitleReads(*window, longName);
        const QString name =
            QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        EXPECT_TRUE(showsSomething(render(window.get(), QStringLiteral("long-category-list-") + name)));

        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
        ASSERT_TRUE(typeText(QStringLiteral("mail")));
        rig.pump(0);
        ASSERT_EQ(window->state().query(), "mail");
        expectTitleReads(*window, QStringLiteral("Results in ") + longName);
        EXPECT_TRUE(showsSomething(render(window.get(), QStringLiteral("long-category-search-") + name)));
    }
    useAppearance(false);
}

// The menu row of a long category, and a long item title, tell the whole of themselves under the pointer where they
// are cut short.
TEST_F(ListReading, ALongRowTellsItsWholeTextUnderThePointer) {
    auto window = showWindow(MainWindow::defaultSize);
    QAbstractButton* row = menuButton(*window, longName);
    ASSERT_NE(row, nullptr);
    auto* rowTitle = row->findChild<ElidedLabel*>();
    ASSERT_NE(rowTitle, nullptr);
    ASSERT_TRUE(rowTitle->shownText().endsWith(QChar(0x2026))) << "the sidebar is wide enough for the whole name";
    EXPECT_EQ(toolTipAt(row).value_or(QString()), longName);

    ASSERT_TRUE(choose(*window, longName));
    ItemRowDelegate* delegate = list(*window)->delegate();
    const QRect rect = rowRect(*window, console->id());
    const ItemRowDelegate::Layout parts = delegate->layout(rect, *console);
    const QFontMetrics titleMetrics(Theme::weighted(Theme::body(), QFont::Medium));
    ASSERT_LT(parts.title.width(), titleMetrics.horizontalAdvance(QString::fromStdString(longTitle)))
        << "the list is wide enough for the whole title";
    EXPECT_EQ(toolTipAt(list(*window)->view()->viewport(), parts.title.center()).value_or(QString()),
              QString::fromStdString(longTitle));
    ASSERT_TRUE(parts.subtitleCut);
    EXPECT_EQ(toolTipAt(list(*window)->view()->viewport(), parts.subtitle.center()).value_or(QString()),
              QStringLiteral("ops-automation@infrastructure.example.com \u00B7 mail.example.com"));
}

// The row's menu, right-clicked: its entries are written one way, the field's name in lower case as in "Copy
// username".
TEST_F(ListReading, TheRowMenuWritesItsEntriesAlike) {
    auto window = showWindow(MainWindow::defaultSize);
    ASSERT_TRUE(choose(*window, longName));
    const QRect rect = rowRect(*window, mail->id());
    ASSERT_TRUE(rightClick(list(*window)->view()->viewport(), rect.center()));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList entries;
    for (const QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Copy password", "Copy username", "Copy one-time code", "", "Add to favorites"}));
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }, 5000));
}

// Texts that may end in an ellipsis are labels to a screen reader, as a QLabel is: the label role, named with the
// whole text, and a text interface that reads the whole text even while the screen shows it cut: the list's header,
// the sidebar's row and the item page's category, at the smallest size where they are cut.
TEST_F(ListReading, CutTextsAreLabelsThatReadWhole) {
    const auto expectLabelReadingWhole = [](ElidedLabel* label) {
        ASSERT_NE(label, nullptr);
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->role(), QAccessible::StaticText);
        EXPECT_EQ(seen->text(QAccessible::Name), longName);
        QAccessibleTextInterface* text = seen->textInterface();
        ASSERT_NE(text, nullptr) << "no text interface";
        EXPECT_EQ(text->characterCount(), longName.size());
        EXPECT_EQ(text->text(0, text->characterCount()), longName);
        if (!label->isElided()) {
            EXPECT_TRUE(label->rect().contains(label->mapFromGlobal(text->characterRect(0).center())));
        }
        // Its window's tree reaches it, as a screen reader walks it.
        QAccessibleInterface* parent = seen->parent();
        ASSERT_NE(parent, nullptr);
        EXPECT_GE(parent->indexOfChild(seen), 0);
    };
    auto window = showWindow(MainWindow::defaultSize);
    ASSERT_TRUE(choose(*window, longName));
    ASSERT_TRUE(clickRow(*window, console->id()));
    rig.pump();
    ElidedLabel* header = list(*window)->titleLabel();
    std::map<std::string, ElidedLabel*> labels{{"the list's header", header}};
    for (ElidedLabel* label : window->findChildren<ElidedLabel*>()) {
        if (!label->isVisible() || label->text() != longName || label == header) continue;
        const bool inSidebar = qobject_cast<MenuRow*>(label->parentWidget()) != nullptr;
        labels[inSidebar ? "the sidebar's row" : "the item page's category"] = label;
    }
    ASSERT_EQ(labels.size(), 3u) << "the header, the sidebar's row and the item page's category";
    for (const auto& [where, label] : labels) {
        SCOPED_TRACE(where);
        expectLabelReadingWhole(label);
    }
    // At the smallest size the header cuts the name short; it still reads whole.
    ASSERT_TRUE(showForReal(window.get(), MainWindow::minimumSize));
    rig.pump();
    ASSERT_TRUE(header->isElided()) << header->shownText().toStdString();
    expectLabelReadingWhole(header);
}

// The row's menu as the screen shows it, in both appearances: the row the keyboard chose is a fill that its white
// text reads on at 4.5:1, not the desktop's light highlight.
TEST_F(ListReading, TheRowMenusChosenRowReadsInBothAppearances) {
    auto window = showWindow(MainWindow::defaultSize);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        rig.pump(0);
        // A row apart for each: a right-click where the last menu closed would land as a click in the new one.
        const QRect rect = rowRect(*window, (dark ? console : mail)->id());
        ASSERT_TRUE(rightClick(list(*window)->view()->viewport(), rect.center()));
        ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(pressKeys({QStringLiteral("Down")}));
        ASSERT_TRUE(waitUntil([&] { return menu->activeAction() != nullptr; }, 5000));
        expectChosenMenuRowReads(menu, QStringLiteral("item-row-menu-chosen-%1").arg(dark ? "dark" : "light"));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }, 5000));
    }
    useAppearance(false);
}

// An empty menu entry of a vault with items says what is empty, not that the vault has nothing.
TEST_F(ListReading, AnEmptyMenuEntrySaysWhatIsEmpty) {
    auto window = showWindow(MainWindow::defaultSize);
    ASSERT_TRUE(choose(*window, QStringLiteral("Favorites")));
    EmptyState* empty = list(*window)->shownEmptyState();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No favorites yet"));
    EXPECT_TRUE(empty->titleLabel()->isVisible());
    for (bool dark : {false, true}) {
        useAppearance(dark);
        render(window.get(), QStringLiteral("empty-favorites-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
}

// A category with a long name and nothing in it says so whole at every size, the text as tall as its lines, or ends
// in an ellipsis with the whole text under the pointer; never a line cut away unseen.
TEST_F(ListReading, ALongCategorysEmptyListSaysSoWholeOrEndingInAnEllipsis) {
    const QString name = QStringLiteral("Client Acme Holdings International quarterly audit and compliance records");
    const UUID emptyCategory =
        *rig.session->saveCategory(std::nullopt, name, QStringLiteral("folder"), QStringLiteral("green"));
    rig.pump(0);
    const QString said = QStringLiteral("No items in ") + name + QStringLiteral(" yet");
    for (const QSize size : {QSize(MainWindow::minimumSize), QSize(MainWindow::defaultSize)}) {
        for (bool dark : {false, true}) {
            const QString picture = QStringLiteral("long-category-empty-%1x%2-%3")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(dark ? "dark" : "light");
            SCOPED_TRACE(picture.toStdString());
            useAppearance(dark);
            auto window = showWindow(size);
            if (!choose(*window, name)) {  // the rail's tiles name their category only under the pointer
                window->state().setSelection(SidebarSelection::category(emptyCategory));
                rig.pump(0);
            }
            EmptyState* empty = list(*window)->shownEmptyState();
            ASSERT_NE(empty, nullptr);
            QWidget* title = empty->titleLabel();
            ASSERT_TRUE(title->isVisible());
            EXPECT_TRUE(liesWithin(title, list(*window))) << "the text runs out of the list";
            auto* elided = qobject_cast<QLabel*>(title);
            ASSERT_NE(elided, nullptr);
            EXPECT_EQ(elided->text(), said);
            if (!showsAllText(elided)) {
                ADD_FAILURE() << "a line of \"" << said.toStdString() << "\" is cut away";
            }
            render(window.get(), picture);
        }
    }
    useAppearance(false);
}

// Saving a new item while on the Overview shows it in All items, and the sidebar's highlight (and what assistive
// technology reads as selected) moves there with the list.
TEST_F(ListReading, ASavedNewItemTakesTheSidebarsHighlightToAllItems) {
    auto window = showWindow(MainWindow::defaultSize);
    ASSERT_TRUE(choose(*window, QStringLiteral("Overview")));
    ASSERT_EQ(workspace(*window)->detailPane()->kind(), DetailContent::Kind::overview);
    window->state().setCreatingType(ItemType::secureNote);
    auto* sheets = window->findChild<ItemSheets*>();
    ASSERT_TRUE(waitUntil([&] { return sheets->newItemSheet() && sheets->newItemSheet()->isActiveWindow(); }));
    ASSERT_TRUE(typeText(QStringLiteral("Garden shed")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return !sheets->newItemSheet();
    }));
    rig.pump(0);
    EXPECT_EQ(list(*window)->titleLabel()->text(), QStringLiteral("All items"));
    EXPECT_EQ(workspace(*window)->detailPane()->kind(), DetailContent::Kind::item);
    ASSERT_TRUE(window->state().selection().has_value());
    EXPECT_EQ(window->state().selection()->kind(), SidebarSelection::Kind::all);
    auto* sidebar = qobject_cast<Sidebar*>(qobject_cast<MenuColumn*>(workspace(*window)->menuColumn())->content());
    ASSERT_NE(sidebar, nullptr);
    QStringList selected;
    for (MenuRow* row : sidebar->findChildren<MenuRow*>()) {
        if (!row->isVisible()) continue;
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(row);
        if (row->isSelected()) selected << row->title();
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->state().selected, row->isSelected()) << row->title().toStdString();
    }
    EXPECT_EQ(selected, QStringList{QStringLiteral("All items")});
    render(window.get(), QStringLiteral("new-item-saved-from-overview"));
}

// The page of the selected item stands beside its row only: when the row leaves the list the pane shows "Select an
// item", and the page comes back with the row.
TEST_F(ListReading, TheItemPageGoesWhenItsItemLeavesTheList) {
    auto window = showWindow(MainWindow::defaultSize);
    DetailPane* pane = workspace(*window)->detailPane();
    ASSERT_TRUE(choose(*window, QStringLiteral("All items")));
    ASSERT_TRUE(clickRow(*window, mail->id()));
    ASSERT_EQ(pane->kind(), DetailContent::Kind::item);

    // Another menu entry the item does not belong to.
    ASSERT_TRUE(choose(*window, QStringLiteral("Favorites")));
    ASSERT_NE(list(*window)->shownEmptyState(), nullptr);
    EXPECT_EQ(pane->kind(), DetailContent::Kind::empty) << "an item page beside an empty list";
    render(window.get(), QStringLiteral("item-left-the-list-favorites"));
    ASSERT_TRUE(choose(*window, QStringLiteral("All items")));
    EXPECT_EQ(pane->kind(), DetailContent::Kind::item) << "the row is back, and its page with it";

    // A search that finds nothing, then Escape.
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+f")}));
    ASSERT_TRUE(typeText(QStringLiteral("zzzz")));
    rig.pump(0);
    ASSERT_NE(list(*window)->shownEmptyState(), nullptr);
    EXPECT_EQ(pane->kind(), DetailContent::Kind::empty) << "an item page beside \"No matches\"";
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    rig.pump(0);
    EXPECT_EQ(pane->kind(), DetailContent::Kind::item);

    // A new category, empty and selected at once.
    auto* sidebar = qobject_cast<Sidebar*>(qobject_cast<MenuColumn*>(workspace(*window)->menuColumn())->content());
    ASSERT_NE(sidebar, nullptr);
    QAbstractButton* add = nullptr;
    for (QAbstractButton* button : sidebar->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName() == QStringLiteral("New category")) add = button;
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(click(add));
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0.2);
        auto* draft = qobject_cast<CategoryDraftRow*>(sidebar->draftRow());
        return draft && draft->nameField()->hasFocus();
    }));
    ASSERT_TRUE(typeText(QStringLiteral("Garden")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    rig.pump(0);
    ASSERT_EQ(window->state().selection().value_or(SidebarSelection::all()).kind(), SidebarSelection::Kind::category);
    ASSERT_NE(list(*window)->shownEmptyState(), nullptr);
    EXPECT_EQ(pane->kind(), DetailContent::Kind::empty) << "an item page beside an empty new category";
    EXPECT_TRUE(pane->emptyState()->isVisible());
    render(window.get(), QStringLiteral("item-left-the-list-new-category"));
}

}  // namespace
}  // namespace drovane::test
