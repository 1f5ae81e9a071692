// The item page in the program's real main window under openbox, used with real pointer clicks through the X
// server: opened in a category at the default size (the page's choice between labelled and icon actions once fed on
// itself until the stack ran out), and a sweep of window widths from the smallest to 1920 with an item whose title,
// user name, category, websites and tags are all long: every action and copy button lies wholly inside the detail
// pane, 24 points in from its edges, and a real click reaches it. Renderings at the smallest width and at 1040,
// light and dark. Long titles and values (a revealed API key, a long user name, an SSH key) at the smallest, the
// default and a large size read whole or end in an ellipsis, with the whole value under the pointer. In a window too
// low for its content, the scroll bars of the list, the item page, the Overview
// page and the menu column stay inside their card's rounded corners and beside the rows and cards they scroll.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/ItemListModel.h"
#include "MainWindowRig.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Support/TempDir.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/FieldRowView.h"
#include "UI/ItemDetail/FieldRows.h"
#include "UI/ItemDetail/FieldValueText.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemDetail/OneTimeCodeRow.h"
#include "UI/ItemDetail/UsedInSection.h"
#include "UI/ItemDetail/UsedTile.h"
#include "UI/ItemEditor/ItemSyncButton.h"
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
#include "WindowSizes.h"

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

    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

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

// A value (or title) as the person reads it: the whole of it, or a start of at least `atLeast` characters ending in
// an ellipsis.
bool readsWholeOrEllipsis(const QString& shown, const QString& whole, int atLeast) {
    if (shown == whole) return true;
    if (!shown.endsWith(QChar(0x2026))) return false;
    QString start = shown.chopped(1);
    start.remove(QChar(QChar::LineSeparator));
    return start.size() >= atLeast && whole.startsWith(start.trimmed().left(atLeast));
}

// The tooltip on screen lays `text` out as wide as a sentence: on one line up to about 400 points, beyond that in
// as few lines as that width allows (not a narrow column of a few words a line).
void expectTipReadsLikeASentence(const QString& text) {
    const QLabel* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("qtooltip_label")) tip = qobject_cast<QLabel*>(top);
    ASSERT_NE(tip, nullptr) << "no tooltip on screen";
    const double natural = QFontMetricsF(tip->font()).horizontalAdvance(text);
    const double sentence = 400;
    EXPECT_GE(tip->width(), std::min(natural, sentence)) << "a narrow tooltip";
    EXPECT_LE(tip->width(), std::max(natural, sentence) + 40);
    const int lines = int(std::ceil(natural / sentence));
    EXPECT_LE(tip->height(), (lines + 1) * QFontMetrics(tip->font()).lineSpacing() + 8)
        << tip->width() << " x " << tip->height();
}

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

// The Delete confirmation, opened with a real click on the page's Delete button: its sentence takes the card's
// width, in at most two lines, rather than a narrow column beside the title, at every size and in both appearances.
TEST_F(ItemPageSizes, TheDeleteConfirmationsSentenceTakesTheCardsWidth) {
    const ItemOverview mail = rig.addLogin(MainWindowRig::Login());
    for (const auto& [size, dark] : everyWindowSize) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (dark ? " dark" : " light"));
        useAppearance(dark);
        auto window = showWindow(size);
        ItemDetailView* shown = open(*window, mail.id());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(click(shown->deleteButton()));
        ASSERT_TRUE(waitUntil([&] { return shown->deleteConfirmation() && shown->deleteConfirmation()->isVisible(); }));
        QMessageBox* box = shown->deleteConfirmation();
        ASSERT_TRUE(resizeForReal(box, box->size()));
        auto* sentence = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(sentence, nullptr);
        auto* question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(question, nullptr);
        const QFontMetrics metrics(sentence->font());
        const int lines =
            metrics.boundingRect(QRect(0, 0, sentence->contentsRect().width(), 1 << 20), Qt::TextWordWrap,
                                 sentence->text())
                .height() /
            metrics.lineSpacing();
        EXPECT_LE(lines, 2) << "the sentence wraps into a column " << sentence->width() << " points wide";
        EXPECT_GE(sentence->width(), 300);
        EXPECT_GE(sentence->width(), question->width()) << "the sentence is narrower than the question over it";
        EXPECT_TRUE(showsAllText(sentence));
        box->grab().save(renderingsFolder() + QStringLiteral("/delete-confirmation-%1x%2-%3.png")
                                                  .arg(size.width())
                                                  .arg(size.height())
                                                  .arg(dark ? "dark" : "light"));
        box->button(QMessageBox::Cancel)->click();
        ASSERT_TRUE(waitUntil([&] { return !shown->deleteConfirmation(); }));
    }
    useAppearance(false);
}

// Tab walks the header's actions in the order they are drawn, the sync button first, with labels and as icons.
TEST_F(ItemPageSizes, TabWalksTheHeaderActionsAsTheyAreDrawn) {
    MainWindowRig::Login login;
    login.category = category;
    const ItemOverview mail = rig.addLogin(login);
    TempDir remote;
    rig.sync->apply(RemoteConfig::folder(remote.path()), std::nullopt, false);
    rig.pump(0);
    for (const QSize size : {MainWindow::defaultSize, MainWindow::minimumSize}) {
        SCOPED_TRACE(size.width());
        auto window = showWindow(size);
        window->state().setSelection(SidebarSelection::category(category));
        rig.pump();
        ItemDetailView* shown = open(*window, mail.id());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->syncButton());
        std::vector<QWidget*> drawn = {shown->syncButton()->button()};
        if (shown->showsLabelledActions()) {
            drawn.insert(drawn.end(), {shown->rotatePill(), shown->editPill()});
        } else {
            drawn.insert(drawn.end(), {shown->rotateIcon(), shown->editIcon()});
        }
        drawn.push_back(shown->deleteButton());
        std::sort(drawn.begin(), drawn.end(), [](const QWidget* a, const QWidget* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        ASSERT_EQ(drawn.front(), shown->syncButton()->button()) << "the sync button is not drawn first";
        // From the list (where the click on the row left the keyboard), Tab by Tab.
        std::vector<QWidget*> reached;
        for (int presses = 0; presses < 40 && reached.size() < drawn.size(); ++presses) {
            ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
            QWidget* focus = QApplication::focusWidget();
            if (std::find(drawn.begin(), drawn.end(), focus) != drawn.end()) reached.push_back(focus);
        }
        EXPECT_EQ(reached, drawn) << "Tab does not follow the header as drawn";
    }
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
    login.title = "Quarterly payroll and pension administration portal for the northern regional finance office staff";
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
    ASSERT_TRUE(test::saved(*rig.session, item,
                            ItemDetails({{"password", "a-newer-password-without-any-blanks-in-it"},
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
        EXPECT_TRUE(readsWholeOrEllipsis(shown->titleLabel()->shownText(), QString::fromStdString(login.title), 20))
            << shown->titleLabel()->shownText().toStdString();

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

// Long values of three kinds of item, at the smallest, the default and a large window: the header keeps room for
// the title (two lines, at least 20 characters before any ellipsis) and the category; a revealed secret shows
// whole; another value shows whole or two lines ending in an ellipsis, with the whole value in the tip the pointer
// brings up; a value never runs under its row's buttons or out of the pane; rows of one field in the history that
// fall in the same minute tell their seconds.
TEST_F(ItemPageSizes, LongValuesAndTitlesReadWholeOrEndInAnEllipsisAtEverySize) {
    const std::string apiKey =
        "sk_live_51HhExampleKeyValue0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789xyz";
    const std::string endpoint =
        "https://api.example-payments-provider.com/v1/charges/with/a/very/long/path/that/goes/on/and/on/past/two/"
        "lines/of/the/page/at/every/size/of/the/window/even/the/largest/one/it/is/shown/at";
    const std::string publicKey =
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGm4nExampleExampleExampleExampleExample0123 "
        "deploy@build-server.example.com";
    const auto add = [&](ItemType type, const std::string& title, std::optional<std::string> username,
                         ItemFields fields) {
        const ItemOverview overview(UUID::random(), type, title, std::move(username), {}, {}, {}, category, false, 1,
                                    1);
        EXPECT_TRUE(test::saved(*rig.session, overview, ItemDetails(std::move(fields), {})));
        rig.pump(0);
        for (const ItemOverview& item : rig.session->items())
            if (item.id() == overview.id()) return item;
        ADD_FAILURE() << "not listed: " << title;
        return overview;
    };
    const ItemOverview key = add(ItemType::apiKey, "Example Corporation payments", std::nullopt,
                                 {{"apiKey", apiKey}, {"endpoint", endpoint}});
    const ItemOverview ssh = add(ItemType::sshKey, "Build server deploy key", std::nullopt,
                                 {{"privateKey",
                                   "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                                   "-----END OPENSSH PRIVATE KEY-----"},
                                  {"publicKey", publicKey}});
    MainWindowRig::Login long_;
    long_.title = "Example Corporation staff single sign-on portal for the whole northern regional office";
    long_.username = "firstname.middlename.lastname.with-a-very-long-suffix@subdivision.example-company.co.uk";
    long_.category = category;
    ItemOverview login = rig.addLogin(long_);
    // Three earlier passwords: two replaced 17 seconds apart within one minute, one an hour before. The store
    // dates a replaced value by the time of the save, so the saves go to it with their times given rather than read
    // from the real clock (which would put them all in one second).
    {
        const Timestamp minute = std::floor(now() / 60) * 60 - 60;
        const Timestamp times[] = {minute - 3600 + 5, minute + 5, minute + 22};
        const char* passwords[] = {"second-password", "third-password", "fourth-password"};
        ItemOverview saving = login;
        for (int i = 0; i < 3; ++i) {
            saving.updatedAt = times[i];
            saving = rig.session->store()->save(saving, ItemDetails({{"password", passwords[i]}}, {}), false);
        }
        rig.pump(0);
    }

    // With a sync folder set up, so that the header carries all four actions.
    TempDir remote;
    rig.sync->apply(RemoteConfig::folder(remote.path()), std::nullopt, false);
    rig.pump(0);

    // What reads whole does not depend on the appearance: each size is checked once and rendered in both.
    for (const QSize& size : eachWindowSize) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        auto window = showWindow(size);
        window->state().setSelection(SidebarSelection::category(category));
        rig.pump();
        QWidget* pane = workspace(*window)->detailPane();
        for (const ItemOverview& item : {key, ssh, login}) {
            SCOPED_TRACE(item.title);
            ItemDetailView* shown = open(*window, item.id());
            ASSERT_TRUE(shown);
            auto* scroll = shown->findChild<QScrollArea*>();

            // The header.
            WrappingLabel* title = shown->titleLabel();
            EXPECT_TRUE(readsWholeOrEllipsis(title->shownText(), QString::fromStdString(item.title), 20))
                << title->shownText().toStdString();
            EXPECT_LE(title->height(), 2 * QFontMetrics(title->font()).height() + 1);
            EXPECT_TRUE(liesWithin(title, pane, 24));
            if (title->shownText() != title->text()) {
                EXPECT_EQ(toolTipAt(title, QPoint(8, 8)).value_or(QString()), title->text())
                    << "cut, and not whole under the pointer";
            }
            EXPECT_EQ(shown->categoryLabel()->shownText(), QStringLiteral("Work"));
            EXPECT_TRUE(shown->syncButton());

            // Every secret revealed by a real click on its eye.
            for (FieldRowView* row : shown->fieldRowViews()) {
                if (!row->revealButton()) continue;
                scroll->ensureWidgetVisible(row->revealButton(), 0, 24);
                QApplication::processEvents();
                ASSERT_TRUE(click(row->revealButton()));
                EXPECT_TRUE(row->isShown());
            }
            QApplication::processEvents();
            for (FieldRowView* row : shown->fieldRowViews()) {
                SCOPED_TRACE(row->row().label.toStdString());
                FieldValueText* value = row->valueText();
                scroll->ensureWidgetVisible(value, 0, 24);
                QApplication::processEvents();
                const int lines = value->lineCountAt(value->viewport()->width());
                const int lineHeight = QFontMetrics(value->font()).height();
                if (row->row().secret || ItemDetailRules::isMultiline(row->row().key)) {
                    EXPECT_EQ(value->shownText(), row->row().value);
                    EXPECT_GE(value->height(), lines * lineHeight) << "the last lines are cut off";
                    EXPECT_TRUE(value->toolTip().isEmpty());
                } else {
                    EXPECT_TRUE(readsWholeOrEllipsis(value->shownText(), row->row().value, 20))
                        << value->shownText().toStdString();
                    EXPECT_LE(value->height(), 2 * lineHeight + 2);
                    EXPECT_EQ(value->isElided(), lines > 2);
                    if (value->isElided()) {
                        EXPECT_EQ(plainToolTip(value->toolTip()), row->row().value);
                    }
                }
                // What it draws fits inside it.
                EXPECT_LE(value->document()->size().width(), value->viewport()->width() + 1);
                EXPECT_LE(value->document()->size().height(), value->viewport()->height() + 1);
                EXPECT_TRUE(liesWithin(value, pane, 24));
                const QWidget* firstButton = row->revealButton() ? static_cast<QWidget*>(row->revealButton())
                                                                 : static_cast<QWidget*>(row->copyButton());
                EXPECT_LE(value->mapToGlobal(QPoint(value->width(), 0)).x(), firstButton->mapToGlobal(QPoint()).x());
            }

            if (item.id() == login.id()) {
                // The pointer over the user name brings up the whole of it.
                FieldRowView* username = nullptr;
                for (FieldRowView* row : shown->fieldRowViews())
                    if (row->row().key == "username") username = row;
                ASSERT_TRUE(username);
                if (username->valueText()->isElided()) {
                    scroll->ensureWidgetVisible(username->valueText(), 0, 24);
                    QApplication::processEvents();
                    ASSERT_TRUE(pointAt(screenPoint(username->valueText(), QPoint(4, 4))));
                    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
                    EXPECT_EQ(plainToolTip(QToolTip::text()), QString::fromStdString(long_.username));
                    expectTipReadsLikeASentence(QString::fromStdString(long_.username));
                    ASSERT_TRUE(pointAt(screenPoint(title)));
                }
                // The history: the two passwords replaced in one minute tell their seconds, the other does not.
                HistoryCard* history = shown->historyCard();
                ASSERT_TRUE(history);
                const std::vector<QString>& dates = history->dateTexts();
                ASSERT_EQ(dates.size(), 3u);
                EXPECT_NE(dates[0], dates[1]);
                EXPECT_GT(dates[0].size(), dates[2].size())
                    << dates[0].toStdString() << " / " << dates[2].toStdString();
                for (ElidedLabel* date : history->findChildren<ElidedLabel*>())
                    EXPECT_EQ(date->shownText(), date->text()) << "the date is cut short";
            }
            for (bool dark : {false, true}) {
                useAppearance(dark);
                const QString name = QStringLiteral("long-values-%1-%2-%3")
                                         .arg(QString::fromStdString(item.type.rawValue()))
                                         .arg(size.width())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                EXPECT_TRUE(showsSomething(render(window.get(), name)));
            }
            useAppearance(false);
        }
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
    ASSERT_TRUE(test::saved(
        *rig.session, item,
        ItemDetails(
            {{"password", "a-newer-password"}, {"totpSeed", seed}, {"notes", "Ask the office for the hardware token."}},
            {})));
    for (int i = 0; i < 30; ++i) {
        MainWindowRig::Login more;
        more.title = "Item " + std::to_string(i);
        more.category = category;
        rig.addLogin(more);
    }
    rig.pump(0);

    for (const auto& [width, dark] : {std::pair{MainWindow::minimumSize.width(), false},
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
