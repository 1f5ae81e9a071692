// Damaged items as a person meets them in the program's real windows under openbox, with real clicks, at the smallest,
// the default and a large size. An item whose file is damaged in its details: the Overview's Security card counts it
// from the unlock on, never "All items readable"; an item damaged after the unlock is counted as soon as its page has
// been opened, and the page names it by its title. With one item damaged in its details and another whose file cannot
// be read at all, every count agrees (the Overview, Settings › Vault, the export's warning) and every item counted is
// in All items, the second as an unreadable row whose page says so. Items whose file is damaged, missing, not to be
// read by the person or an older copy each say so on their row, to a screen reader and on their page, which names
// only a file that is there. On a computer that joined beside a damaged remote file, the item the join passed over
// says so, never "missing", and what brings it back. Renderings, light and dark.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "Main/UnreadableItemText.h"
#include "MainWindowRig.h"
#include "Session/ItemExport.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/RemoteConfig.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncEngine.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/CardButton.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemRowDelegate.h"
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
#include "UI/Theme/Theme.h"
#include "UI/Tips/ToolTips.h"
#include "WindowSizes.h"

namespace drovane::test {
namespace {

constexpr size_t itemsCard = 0;
constexpr size_t securityCard = 3;

// An unreadable row's second line as the row shows it in `width`: both ends of the file's identifier, and the words
// whole wherever they fit beside the identifier's first and last four characters.
void expectTellsApart(const QString& line, const QString& words, const UUID& id, int width) {
    const QString text = QString::fromStdString(id.uuidString());
    const qsizetype start = line.indexOf(text.left(4)), end = line.lastIndexOf(text.right(4));
    EXPECT_TRUE(start >= 0 && end > start) << line.toStdString();
    const QString shortest = text.left(4) + QChar(0x2026) + text.right(4);
    if (QFontMetrics(Theme::caption()).horizontalAdvance(words + ": " + shortest) <= width) {
        EXPECT_TRUE(line.startsWith(words + ": ")) << line.toStdString();
    }
}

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

    // Shows All items through the Overview's Items card, as a person gets there, and answers the list.
    ItemList* showAllItems(MainWindow& window) {
        EXPECT_TRUE(MainWindowRig::clickOverview(window));
        OverviewCards* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            page = overview(window);
            return page && page->isVisible() && page->summaryCards().at(itemsCard)->isVisible();
        })) << "the Overview does not show";
        if (!page) return nullptr;
        SummaryCard* items = page->summaryCards().at(itemsCard);
        page->ensureWidgetVisible(items);
        EXPECT_TRUE(settleForReal(&window));
        EXPECT_TRUE(items->button() && click(items->button()));
        EXPECT_TRUE(waitUntil([&] { return window.state().selectionOrHome() == SidebarSelection::all(); }));
        EXPECT_TRUE(settleForReal(&window));
        return workspace(window)->findChild<ItemList*>();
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
    EXPECT_TRUE(warning->informativeText().endsWith(
        " 2 items cannot be read and will not be in the file: their files are damaged."))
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

// Four items whose files cannot be read, each in its own way, as a person meets them in All items with real clicks:
// each row says what is wrong and names the file (its words whole, the file shortened in its middle where the row is
// narrow, whole in the tooltip), a screen reader hears the same with the reason, the warning on its tile stands out,
// and each page says what is wrong and what to do above the file's name: a file that is there, or for the missing one
// the name a backup holds it under.
TEST_F(DamagedItemWindow, EachUnreadableItemSaysWhatIsWrongWithWhichFile) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions say";
    using Kind = ItemFileProblem::Kind;
    rig.unlock();
    std::map<Kind, ItemOverview> items;
    for (const auto& [kind, title] : {std::pair{Kind::damaged, "Mail"}, std::pair{Kind::missing, "Bank"},
                                      std::pair{Kind::notReadable, "Forum"}, std::pair{Kind::olderCopy, "Shop"}}) {
        MainWindowRig::Login login;
        login.title = title;
        items.emplace(kind, rig.addLogin(login));
    }
    MainWindowRig::Login readable;
    readable.title = "Travel";
    rig.addLogin(readable);
    const std::filesystem::path vault = rig.session->store()->url();
    const auto fileOf = [&](Kind kind) {
        return vault / UnreadableItemText::fileName(items.at(kind).id()).toStdString();
    };
    // An older copy of Shop goes back in place of the one saved since, as a backup's would.
    const Bytes olderShop = readBytes(fileOf(Kind::olderCopy));
    ItemOverview shop = items.at(Kind::olderCopy);
    shop.title = "Shop again";
    rig.session->store()->save(shop, rig.session->store()->details(shop.id()));
    rig.session->lock();
    rig.pump(0);
    writeBytes(fileOf(Kind::damaged), asBytes("not an item"));
    std::filesystem::remove(fileOf(Kind::missing));
    std::filesystem::permissions(fileOf(Kind::notReadable), std::filesystem::perms::none);
    writeBytes(fileOf(Kind::olderCopy), olderShop);
    rig.unlock();
    rig.pump(0);
    ASSERT_EQ(rig.session->unreadableFiles().size(), 4u);

    const std::map<Kind, QString> words = {{Kind::damaged, "Its file is damaged"},
                                           {Kind::missing, "Its file is missing"},
                                           {Kind::notReadable, "Its file cannot be read"},
                                           {Kind::olderCopy, "Its file is an older copy"}};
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
            ItemList* list = showAllItems(*window);
            ASSERT_TRUE(list);
            auto* model = static_cast<ItemListModel*>(list->view()->model());
            auto* delegate = qobject_cast<ItemRowDelegate*>(list->view()->itemDelegate());
            ASSERT_TRUE(delegate);
            ASSERT_EQ(model->rowCount(), 5);
            QAccessibleInterface* listAccessible = QAccessible::queryAccessibleInterface(list->view());
            ASSERT_TRUE(listAccessible && listAccessible->tableInterface());
            const QImage shown = window->grab().toImage();
            for (const auto& [kind, item] : items) {
                SCOPED_TRACE(words.at(kind).toStdString());
                const std::optional<int> row = model->row(item.id());
                ASSERT_TRUE(row);
                const std::optional<UnreadableItem> unreadable = model->unreadableItem(*row);
                ASSERT_TRUE(unreadable);
                EXPECT_EQ(unreadable->problem.kind, kind);
                const QString file = UnreadableItemText::fileName(item.id());
                // What a screen reader hears.
                QAccessibleInterface* cell = listAccessible->tableInterface()->cellAt(*row, 0);
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->text(QAccessible::Name), "Unreadable item");
                EXPECT_EQ(cell->text(QAccessible::Description),
                          words.at(kind) + (kind == Kind::notReadable ? " (permission denied)" : "") + ": " + file);
                // What the row shows: the words whole, then as much of the file as the row holds.
                const QRect rect = list->view()->visualRect(model->index(*row));
                const ItemRowDelegate::Layout parts = delegate->unreadableLayout(rect, *unreadable);
                const QString line = ItemRowDelegate::unreadableLine(*unreadable, QFontMetrics(Theme::caption()),
                                                                     parts.subtitle.width());
                expectTellsApart(line, words.at(kind), item.id(), parts.subtitle.width());
                EXPECT_EQ(line == words.at(kind) + ": " + file, !parts.subtitleCut);
                // The warning on its tile, as the screen shows it.
                const QRect tile = parts.tile.translated(list->view()->viewport()->mapTo(window.get(), QPoint()));
                const QColor top = shown.pixelColor(tile.center().x(), tile.top() + 2);
                EXPECT_GE(strongestContrast(shown, tile.adjusted(6, 6, -6, -6), top), 3) << top.name().toStdString();
            }
            render(window.get(), QStringLiteral("unreadable-rows-%1-%2").arg(sizeName, appearance));

            // The row cut shortest tells the whole under the pointer.
            const int first = *model->row(items.at(Kind::olderCopy).id());
            const QRect firstRect = list->view()->visualRect(model->index(first));
            const ItemRowDelegate::Layout firstParts =
                delegate->unreadableLayout(firstRect, *model->unreadableItem(first));
            if (firstParts.subtitleCut) {
                ASSERT_TRUE(pointAt(list->view()->viewport()->mapToGlobal(firstParts.subtitle.center())));
                QLabel* tip = nullptr;
                EXPECT_TRUE(waitUntil([&] { return (tip = shownToolTip()) != nullptr; })) << "no tooltip";
                if (tip)
                    EXPECT_EQ(ToolTips::plainText(tip->text()),
                              UnreadableItemText::description(*model->unreadableItem(first)));
                ASSERT_TRUE(pointAt(QPoint(0, 0)));
            }

            for (const auto& [kind, item] : items) {
                SCOPED_TRACE(words.at(kind).toStdString());
                ASSERT_TRUE(clickRow(*window, item.id()));
                UnreadableItemPage* page = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    rig.pump(0);
                    page = workspace(*window)->detailPane()->unreadablePage();
                    return page && page->isVisible() && page->id() == item.id();
                })) << "a click on the row did not open its page";
                ASSERT_TRUE(settleForReal(window.get()));
                EXPECT_EQ(page->titleLabel()->text(), UnreadableItemPage::titleText);
                ASSERT_TRUE(page->messageLabel());
                EXPECT_EQ(page->messageLabel()->text(), UnreadableItemText::pageMessage(page->item().problem));
                EXPECT_EQ(page->fileLabel()->text(), UnreadableItemText::fileName(item.id()));
                // The page names a file that is there, and the missing one only as the name a backup holds it under.
                if (kind == Kind::missing) {
                    EXPECT_FALSE(std::filesystem::exists(fileOf(kind)));
                    EXPECT_TRUE(page->messageLabel()->text().contains("is not in the vault folder"));
                    EXPECT_TRUE(page->messageLabel()->text().endsWith("under this name:"));
                } else {
                    EXPECT_TRUE(std::filesystem::exists(fileOf(kind)));
                }
                expectEveryLabelShowsItsText(page);
                render(window.get(), QStringLiteral("unreadable-%1-page-%2-%3")
                                         .arg(words.at(kind).mid(QStringLiteral("Its file ").size()).replace(' ', '-'),
                                              sizeName, appearance));
            }
        }
        useAppearance(false);
    }
    std::filesystem::permissions(fileOf(Kind::notReadable),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A computer joins a vault whose remote file of one item is damaged: the join takes the rest and passes the item over.
// Its row says that its remote file is damaged, to a screen reader too, and its page that this computer never held it
// and what brings it back, never that its file is missing nor that a backup may hold it; the sync after the join says
// the same of it; the export's report counts it as its row names it.
TEST(JoinedBesideADamagedFile, ThePassedOverItemSaysSoAndWhatBringsItBack) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    TempDir folders;
    const std::filesystem::path root = folders / "Sync" / "Drovane";
    std::shared_ptr<VaultStore> other = makeVault(folders / "Other");
    other->save(loginOverview("Mail"), loginDetails("mail"));
    const UUID bank = other->save(loginOverview("Bank"), loginDetails("bank")).id();
    SyncEngine(other, std::make_shared<FolderStore>(root)).sync();
    const std::filesystem::path file = root / RemotePaths::item(bank);
    Bytes bytes = readBytes(file);
    bytes[bytes.size() / 2] ^= 0x01;
    writeBytes(file, bytes);

    MainWindowRig rig(false);
    std::optional<bool> joined;
    rig.session->connectExisting(RemoteConfig::folder(root), std::nullopt,
                                 QString::fromStdString(SessionRig::masterPassword),
                                 [&](bool succeeded) { joined = succeeded; });
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return joined.has_value();
    }));
    ASSERT_TRUE(*joined) << rig.session->lastError().value_or(QString()).toStdString();
    for (int round = 0; round < 4; ++round) rig.pump(3);  // the sync the join asked for
    const ItemFileProblem passedOver{.kind = ItemFileProblem::Kind::passedOver,
                                     .remoteCopy = ItemFileProblem::RemoteCopy::damaged};
    ASSERT_EQ(rig.session->unreadableFiles(), (std::vector<UnreadableItem>{{bank, passedOver}}));
    EXPECT_EQ(rig.sync->status().kind, SyncCoordinator::Status::Kind::error);
    EXPECT_TRUE(rig.sync->status().text.contains("its copy on the remote is damaged"))
        << rig.sync->status().text.toStdString();
    const QString words = QStringLiteral("Its remote file is damaged");
    const QString fileName = UnreadableItemText::fileName(bank);

    for (const QSize size : eachWindowSize) {
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(sizeName.toStdString());
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        ASSERT_TRUE(pointAt(QPoint(0, 0)));
        window->state().setSelection(SidebarSelection::all());
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            SCOPED_TRACE(appearance.toStdString());
            auto* list = qobject_cast<MainWorkspace*>(window->content())->findChild<ItemList*>();
            ASSERT_TRUE(waitUntil([&] {
                rig.pump(0);
                return list && list->isVisible() && list->view()->model()->rowCount() == 2;
            }));
            ASSERT_TRUE(settleForReal(window.get()));
            auto* model = static_cast<ItemListModel*>(list->view()->model());
            auto* delegate = qobject_cast<ItemRowDelegate*>(list->view()->itemDelegate());
            const std::optional<int> row = model->row(bank);
            ASSERT_TRUE(row && delegate);
            QAccessibleInterface* cell =
                QAccessible::queryAccessibleInterface(list->view())->tableInterface()->cellAt(*row, 0);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->text(QAccessible::Description), words + ": " + fileName);
            const QRect rect = list->view()->visualRect(model->index(*row));
            const ItemRowDelegate::Layout parts = delegate->unreadableLayout(rect, *model->unreadableItem(*row));
            const QString line = ItemRowDelegate::unreadableLine(
                *model->unreadableItem(*row), QFontMetrics(Theme::caption()), parts.subtitle.width());
            expectTellsApart(line, words, bank, parts.subtitle.width());
            render(window.get(), QStringLiteral("joined-passed-over-row-%1-%2").arg(sizeName, appearance));

            list->view()->scrollTo(model->index(*row));
            ASSERT_TRUE(click(list->view()->viewport(), list->view()->visualRect(model->index(*row)).center()));
            UnreadableItemPage* page = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                rig.pump(0);
                page = qobject_cast<MainWorkspace*>(window->content())->detailPane()->unreadablePage();
                return page && page->isVisible() && page->id() == bank;
            })) << "a click on the row did not open its page";
            ASSERT_TRUE(settleForReal(window.get()));
            const QString message = page->messageLabel()->text();
            EXPECT_EQ(message, UnreadableItemText::pageMessage(passedOver));
            EXPECT_TRUE(message.startsWith("This computer has never held this item")) << message.toStdString();
            EXPECT_FALSE(message.contains("missing")) << message.toStdString();
            EXPECT_FALSE(message.contains("backup")) << message.toStdString();
            EXPECT_EQ(page->fileLabel()->text(), fileName);
            expectEveryLabelShowsItsText(page);
            render(window.get(), QStringLiteral("joined-passed-over-page-%1-%2").arg(sizeName, appearance));
        }
        useAppearance(false);
    }

    // The export leaves it out, counted as its row names it.
    std::vector<ItemFileProblem> leftOut = rig.session->exportItems(folders / "export.json").unreadable;
    EXPECT_EQ(leftOut, std::vector<ItemFileProblem>{passedOver});
    EXPECT_EQ(ItemExport::unreadableDetail(leftOut),
              "1 item could not be read and is not in the file: its remote file is damaged.");
}

}  // namespace
}  // namespace drovane::test
