// The item list as a widget over a real vault: header, rows, empty states, selection, the context menus of each
// kind, the rows' parts and renderings with stars, subtitles and the local-only mark.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <cerrno>

#include "AppTest.h"
#include "ItemListFixtures.h"
#include "Main/MainWindowState.h"
#include "Main/UnreadableItemText.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Support/TempDir.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Main/CountBadge.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemRowDelegate.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"

namespace drovane::test {
namespace {

using Titles = std::vector<std::string>;

// The card the window layout draws around the list.
class ListCard : public QWidget {
  public:
    ListCard(QWidget* list, QSize size) {
        setFixedSize(size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
        painter.fillPath(shape, Theme::card());
        painter.setPen(QPen(Theme::hairline(), 1));
        painter.drawPath(shape);
    }
};

class ItemListView : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.makeVault(rig.defaultVault());
        sync = &rig.startWithCoordinator();
        rig.unlock();
        session = &rig.session();
    }

    ItemList* makeList() {
        return new ItemList({.session = *session,
                             .sync = sync,
                             .clipboard = clipboard,
                             .settings = rig.settings,
                             .clock = [] { return now() + 3 * 3600; }},
                            state);
    }

    // A remote folder and a category this computer keeps to itself.
    UUID keepCategoryHere() {
        sync->apply(RemoteConfig::folder(remote.path()), std::nullopt, true);
        const std::optional<UUID> category = session->saveCategory(std::nullopt, "Private", "lock", "red");
        SyncSelection selection;
        selection.excludedCategories.insert(*category);
        sync->updateSelection(selection);
        return *category;
    }

    std::vector<ItemOverview> saveSampleItems(std::optional<UUID> privateCategory) {
        return saveItems(
            *session,
            {{.title = "Server", .type = ItemType::sshKey, .username = "deploy", .fields = {{"privateKey", "k"}}},
             {.title = "Release notes", .type = ItemType::secureNote, .fields = {{"notes", "n"}}},
             {.title = "Payments", .type = ItemType::apiKey, .category = privateCategory, .fields = {{"apiKey", "a"}}},
             {.title = "Postgres",
              .type = ItemType::dbCredential,
              .username = "admin",
              .urls = {"db.internal"},
              .category = privateCategory,
              .fields = {{"password", "p"}}},
             {.title = "Build hook",
              .type = ItemType::webhook,
              .urls = {"https://ci.example.com/hook"},
              .fields = {{"url", "https://ci.example.com/hook"}}},
             {.title = "Mail",
              .username = "alice@example.com",
              .urls = {"mail.example.com"},
              .favorite = true,
              .fields = {{"password", "m"}}},
             {.title = "GitHub",
              .username = "octo",
              .urls = {"https://github.com/login"},
              .favorite = true,
              .fields = {{"password", "g"}}}});
    }

    SessionRig rig;
    TempDir remote;
    SyncCoordinator* sync = nullptr;
    VaultSession* session = nullptr;
    Clipboard clipboard{rig.fakeClipboard, rig.time};
    MainWindowState state{rig.settings};
};

TEST_F(ItemListView, HeaderRowsAndEmptyStates) {
    std::unique_ptr<ItemList> list(makeList());
    EXPECT_EQ(list->titleLabel()->text(), "All items");
    EXPECT_EQ(list->countBadge()->text(), "0");
    ASSERT_TRUE(list->shownEmptyState());
    EXPECT_EQ(list->shownEmptyState()->titleLabel()->text(), "No items yet");

    saveSampleItems(std::nullopt);
    EXPECT_EQ(list->view()->model()->rowCount(), 7);
    EXPECT_EQ(list->countBadge()->text(), "7");
    EXPECT_EQ(list->shownEmptyState(), nullptr);

    state.setSelection(SidebarSelection::favorites());
    EXPECT_EQ(list->titleLabel()->text(), "Favorites");
    EXPECT_EQ(list->countBadge()->text(), "2");

    state.setQuery("nothing matches this");
    EXPECT_EQ(list->titleLabel()->text(), "Results in Favorites");
    EXPECT_EQ(list->countBadge()->text(), "0");
    ASSERT_TRUE(list->shownEmptyState());
    EXPECT_EQ(list->shownEmptyState()->titleLabel()->text(), "No matches");
}

TEST_F(ItemListView, AClickSelectsTheItemAndTheListNeverClearsTheSelection) {
    const std::vector<ItemOverview> items = saveSampleItems(std::nullopt);
    ListCard card(makeList(), {330, 520});
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card, drovane::test::waitBoundMilliseconds));
    auto* list = card.findChild<ItemList*>();
    const QModelIndex second = list->view()->model()->index(1, 0);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->visualRect(second).center());
    const UUID mail = items[5].id();
    ASSERT_EQ(state.selectedItem(), mail);

    state.setQuery("server");  // Mail leaves the list; the selection stays
    EXPECT_EQ(list->view()->model()->rowCount(), 1);
    EXPECT_FALSE(list->view()->selectionModel()->hasSelection());
    EXPECT_EQ(state.selectedItem(), mail);

    state.setQuery("");
    EXPECT_EQ(list->view()->selectionModel()->currentIndex().row(), 1);

    // Selecting elsewhere (the item page, a new item) shows in the list.
    state.setSelectedItem(items[0].id());
    EXPECT_EQ(list->view()->selectionModel()->currentIndex().row(), 6);
    QTest::keyClick(list->view(), Qt::Key_Up);
    EXPECT_EQ(state.selectedItem(), items[1].id());
}

TEST_F(ItemListView, ANewSelectionOrSearchTextStartsAtTheTop) {
    std::vector<NewItem> newItems;
    for (int number = 0; number < 30; ++number)
        newItems.push_back({.title = "Account " + std::to_string(number), .fields = {{"password", "p"}}});
    saveItems(*session, newItems);
    ListCard card(makeList(), {330, 300});
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card, drovane::test::waitBoundMilliseconds));
    QScrollBar* scroll = card.findChild<ItemList*>()->view()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);

    const std::function<void()> changes[] = {
        [&] { state.setSelection(SidebarSelection::type(ItemType::login)); },
        [&] { state.setQuery("account"); },
        [&] { state.setQuery("account 2"); },
        [&] { state.setQuery(""); },
    };
    for (const auto& change : changes) {
        scroll->setValue(scroll->maximum());
        ASSERT_GT(scroll->value(), 0);
        change();
        EXPECT_EQ(scroll->value(), 0);
    }
}

TEST_F(ItemListView, EachKindsContextMenuAndItsActions) {
    const std::vector<ItemOverview> items = saveSampleItems(std::nullopt);
    std::unique_ptr<ItemList> list(makeList());
    const std::map<std::string, std::vector<QString>> expected{
        {"Server", {"Copy private key", "Copy username", "Add to favorites"}},
        {"Release notes", {"Copy notes", "Add to favorites"}},
        {"Payments", {"Copy API key", "Add to favorites"}},
        {"Postgres", {"Copy password", "Copy username", "Add to favorites"}},
        {"Build hook", {"Copy url", "Add to favorites"}},
        {"Mail", {"Copy password", "Copy username", "Copy one-time code", "Remove from favorites"}},
        {"GitHub", {"Copy password", "Copy username", "Copy one-time code", "Remove from favorites"}},
    };
    for (const ItemOverview& item : items) {
        std::unique_ptr<QMenu> menu(list->contextMenu(item));
        std::vector<QString> titles;
        int separators = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                ++separators;
                EXPECT_EQ(action, menu->actions().at(menu->actions().size() - 2)) << "the divider precedes the last";
            } else {
                EXPECT_TRUE(action->isEnabled());
                titles.push_back(action->text());
            }
        }
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(titles, expected.at(item.title)) << item.title;
    }

    std::unique_ptr<QMenu> serverMenu(list->contextMenu(items[0]));
    serverMenu->actions().at(1)->trigger();
    EXPECT_EQ(rig.fakeClipboard.text, "deploy");
    serverMenu->actions().at(0)->trigger();
    EXPECT_EQ(rig.fakeClipboard.text, "k");

    // "Add to favorites": the star shows, and the item heads the list as the newest.
    nextMillisecond();
    serverMenu->actions().back()->trigger();
    const ItemOverview first = list->contents().items().front();
    EXPECT_EQ(first.title, "Server");
    EXPECT_TRUE(first.favorite);
    EXPECT_TRUE(list->delegate()->layout(QRect(0, 0, 310, 44), first).star);
}

TEST_F(ItemListView, RowPartsFollowTheItemAndTheSyncSelection) {
    const std::vector<ItemOverview> items = saveSampleItems(keepCategoryHere());
    std::unique_ptr<ItemList> list(makeList());
    ItemRowDelegate* rows = list->delegate();
    const QRect wide(0, 0, 310, ItemRowDelegate::rowHeight());
    struct Case {
        size_t item;
        bool star, subtitle, mark;
    } cases[] = {
        {0, false, true, false},   // Server: "deploy"
        {1, false, false, false},  // Release notes: the title alone
        {2, false, false, true},   // Payments, kept on this computer
        {3, false, true, true},    // Postgres: "admin · db.internal", kept here
        {6, true, true, false},    // GitHub
    };
    for (const Case& c : cases) {
        const ItemRowDelegate::Layout parts = rows->layout(wide, items[c.item]);
        EXPECT_EQ(parts.star.has_value(), c.star) << items[c.item].title;
        EXPECT_EQ(!parts.subtitle.isNull(), c.subtitle) << items[c.item].title;
        EXPECT_EQ(parts.mark.has_value(), c.mark) << items[c.item].title;
        EXPECT_LT(parts.title.right(), parts.time.left());
        if (parts.mark) EXPECT_LT(parts.mark->right(), parts.time.left());
    }

    // Narrow rows cut the title, never the time.
    const ItemRowDelegate::Layout wideParts = rows->layout(wide, items[3]);
    const ItemRowDelegate::Layout narrowParts = rows->layout(QRect(0, 0, 150, wide.height()), items[3]);
    EXPECT_EQ(narrowParts.time.width(), wideParts.time.width());
    EXPECT_LT(narrowParts.title.width(), wideParts.title.width());

    // The mark follows the coordinator: an override to always sync, or sync switched off, removes it.
    sync->setChoice(SyncCoordinator::ItemSyncChoice::always, items[2].id());
    EXPECT_FALSE(rows->showsLocalOnlyMark(items[2]));
    EXPECT_TRUE(rows->showsLocalOnlyMark(items[3]));
    sync->apply(RemoteConfig::off(), std::nullopt, true);
    EXPECT_FALSE(rows->showsLocalOnlyMark(items[3]));
}

TEST_F(ItemListView, Renderings) {
    const std::vector<ItemOverview> items = saveSampleItems(keepCategoryHere());
    state.setSelectedItem(items[5].id());
    renderBothAppearances(
        "item-list",
        [this] {
            return new ListCard(makeList(), {330, 460});
        },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(content);
        });
    renderBothAppearances("item-list-narrow", [this] { return new ListCard(makeList(), {240, 300}); });
    state.setQuery("nothing matches this");
    renderBothAppearances("item-list-no-matches", [this] { return new ListCard(makeList(), {330, 300}); });
}

// Rows of items whose files cannot be read alike never read alike: at every width down to the narrowest the list
// takes, each second line fits and keeps both ends of its file's identifier, four characters at least (the rows here
// share their first and last characters in turn); the words stay whole as long as they and those ends fit.
TEST(UnreadableRowLine, KeepsBothEndsOfTheFilesIdentifierAtEveryWidth) {
    const QFontMetrics metrics(Theme::caption());
    const ItemFileProblem refused{ItemFileProblem::Kind::notReadable, EACCES};
    const UnreadableItem rows[] = {{*UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"), refused},
                                   {*UUID::parse("0F1E2D3C-1111-2222-3333-444455556666"), refused},
                                   {*UUID::parse("99999999-1111-2222-3333-A5B4C3D2E1F0"), refused}};
    const QString words = UnreadableItemText::problem(refused) + ": ";
    const int widest = metrics.horizontalAdvance(UnreadableItemText::rowLine(rows[2]));
    for (int width = widest + 10; width >= 100; --width) {
        SCOPED_TRACE(width);
        QStringList lines;
        for (const UnreadableItem& row : rows) {
            bool cut = false;
            const QString line = ItemRowDelegate::unreadableLine(row, metrics, width, &cut);
            const QString id = QString::fromStdString(row.id.uuidString());
            const QString shortest = id.left(4) + QChar(0x2026) + id.right(4);
            if (width < metrics.horizontalAdvance(shortest)) continue;
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
            EXPECT_EQ(cut, width < metrics.horizontalAdvance(UnreadableItemText::rowLine(row)));
            const qsizetype start = line.indexOf(id.left(4)), end = line.lastIndexOf(id.right(4));
            EXPECT_TRUE(start >= 0 && end > start) << line.toStdString();
            if (width >= metrics.horizontalAdvance(words + shortest)) {
                EXPECT_TRUE(line.startsWith(words)) << line.toStdString();
            }
            lines << line;
        }
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size()) << lines.join(" | ").toStdString();
    }
}

}  // namespace
}  // namespace drovane::test
