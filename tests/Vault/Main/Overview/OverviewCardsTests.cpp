// The Overview page over a real session and sync coordinator: the cards' figures and where they lead (the Rotate
// soon card to exactly the items it counts), the Sync card through a real folder sync, the Security card, the
// column counts at each threshold of the page's width, and renderings at those widths.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <set>

#include "AppTest.h"
#include "CoordinatorRig.h"
#include "Main/MainWindowState.h"
#include "Main/StaleItems.h"
#include "Support/VaultFixtures.h"
#include "UI/Main/CardButton.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SummaryCard.h"
#include "UI/Main/TypeCard.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/DotMatrix.h"

namespace drovane::test {
namespace {

// Positions of the four summary cards, as card() indexes them.
enum Card { itemsCard, rotateCard, syncCard, securityCard };

class OverviewCardsTest : public ::testing::Test {
  protected:
    void SetUp() override { sync = &rig.startUnlocked(); }

    void save(const std::string& title, ItemType type = ItemType::login, bool favorite = false) {
        ItemOverview overview = loginOverview(title);
        overview.type = type;
        overview.favorite = favorite;
        ASSERT_TRUE(test::saved(rig.session(), overview, loginDetails("pw")));
    }

    std::unique_ptr<OverviewCards> page() {
        // The lambda reads the fixture's clock at each call, so moving clock changes what a page
        // built earlier sees.
        return std::make_unique<OverviewCards>(rig.session(), sync, state, [this] { return clock; });
    }

    // at() checks the index against the card count.
    static SummaryCard& card(OverviewCards& page, Card which) { return *page.summaryCards().at(size_t(which)); }

    CoordinatorRig rig;
    SyncCoordinator* sync = nullptr;
    MainWindowState state{rig.settings};
    Timestamp clock = drovane::now();
};

TEST_F(OverviewCardsTest, EmptyVault) {
    auto view = page();
    // A middle dot joins the counts, and zero takes the plural.
    EXPECT_EQ(view->subtitle(), "0 items \u00B7 0 favorites");
    EXPECT_EQ(card(*view, itemsCard).value(), "0");
    EXPECT_EQ(card(*view, itemsCard).caption(), "0 favorites");
    EXPECT_EQ(card(*view, rotateCard).value(), "0");
    EXPECT_EQ(card(*view, rotateCard).footer(), "Everything is fresh");
    EXPECT_EQ(card(*view, rotateCard).button(), nullptr);
    // One type card per user type, each with a 16-value chart of zeros.
    ASSERT_EQ(view->typeCards().size(), ItemType::userTypes().size());
    for (TypeCard* type : view->typeCards()) {
        EXPECT_EQ(type->countText(), "0");
        EXPECT_EQ(type->unitText(), "items");
        EXPECT_EQ(type->chart()->values(), std::vector<int>(16, 0));
    }
}

TEST_F(OverviewCardsTest, FiguresFollowTheSessionAndCardsLeadToTheirLists) {
    auto view = page();
    save("Bank", ItemType::login, true);
    save("Mail", ItemType::login);
    save("Deploy key", ItemType::sshKey);
    // One favourite gives the singular.
    EXPECT_EQ(view->subtitle(), "3 items \u00B7 1 favorite");
    EXPECT_EQ(card(*view, itemsCard).value(), "3");
    EXPECT_EQ(card(*view, itemsCard).caption(), "1 favorite");

    const auto& types = view->typeCards();
    EXPECT_EQ(types[0]->type(), ItemType::login);
    EXPECT_EQ(types[0]->countText(), "2");
    EXPECT_EQ(types[0]->button()->toolTip(), "Show Login items");
    // The SSH key card sits sixth; a single item gives the singular unit.
    EXPECT_EQ(types[5]->type(), ItemType::sshKey);
    EXPECT_EQ(types[5]->unitText(), "item");
    // Both logins were saved now, so both fall in the chart's last bucket, index 15.
    EXPECT_EQ(types[0]->chart()->values()[15], 2);

    // Type cards and the items card select a list; the sync and security cards have no button.
    types[5]->button()->click();
    EXPECT_EQ(state.selection(), SidebarSelection::type(ItemType::sshKey));
    card(*view, itemsCard).button()->click();
    EXPECT_EQ(state.selection(), SidebarSelection::all());
    EXPECT_EQ(card(*view, syncCard).button(), nullptr);
    EXPECT_EQ(card(*view, securityCard).button(), nullptr);
}

TEST_F(OverviewCardsTest, RotateSoonLeadsToExactlyTheItemsItCounts) {
    // Each save gets a later millisecond than the one before, so that the oldest first order is the saving order.
    const auto saveInItsOwnMillisecond = [&](const std::string& title) {
        save(title);
        const Timestamp saved = rig.session().items().front().updatedAt;  // newest first
        // An empty busy loop that ends once now() is past the saved item's updatedAt.
        while (drovane::now() <= saved) {
        }
    };
    // 24 old items first, then the fresh one last.
    for (int i = 0; i < 24; ++i) saveInItsOwnMillisecond("Old " + std::to_string(i));
    saveInItsOwnMillisecond("Fresh");
    // Half a year after the fresh item's update: it is exactly 180 days old, so not stale yet; every older one is.
    clock = rig.session().items().front().updatedAt + StaleItems::age;

    auto view = page();
    SummaryCard& rotate = card(*view, rotateCard);
    // The same list the card counts, computed here from the session's items at the page's clock.
    const std::vector<const ItemOverview*> stale = StaleItems::of(rig.session().items(), clock);
    ASSERT_TRUE(rotate.button());
    rotate.button()->click();
    ASSERT_TRUE(state.selection());
    EXPECT_EQ(*state.selection(), SidebarSelection::stale());
    EXPECT_NE(*state.selection(), SidebarSelection::recent());
    EXPECT_EQ(rotate.value(), QString::number(stale.size()));
    // The footer names the first two stale items, the oldest: Old 0 and Old 1.
    EXPECT_EQ(rotate.footer(), QString::fromStdString(stale[0]->title + ", " + stale[1]->title));
    EXPECT_EQ(rotate.footer(), "Old 0, Old 1");
    std::set<std::string> listed;
    for (const ItemOverview* item : stale) listed.insert(item->title);
    EXPECT_FALSE(listed.contains("Fresh"));
    EXPECT_EQ(stale.size(), 24u);  // more than the Recent list could ever show
}

TEST_F(OverviewCardsTest, SyncCardFollowsTheSynchroniser) {
    auto view = page();
    // With no remote: Off, a pointer to the settings, and no footer.
    EXPECT_EQ(card(*view, syncCard).value(), "Off");
    EXPECT_EQ(card(*view, syncCard).caption(), "Settings \u2192 Sync");
    EXPECT_EQ(card(*view, syncCard).footer(), std::nullopt);

    save("Bank");
    sync->apply(rig.folderRemote(), std::nullopt, true);
    // After apply, before any sync has run: Ready, with the folder remote named in caption and
    // footer.
    EXPECT_EQ(card(*view, syncCard).value(), "Ready");
    EXPECT_EQ(card(*view, syncCard).caption(), "Folder: vault");
    EXPECT_EQ(card(*view, syncCard).footer(), "Folder: vault");

    // The rig's wall clock sits an hour before the page's clock, so the sync run by settle is
    // stamped an hour back and reads as 1 hour ago.
    rig.wallClock = clock - 3600;
    rig.settle();  // the sync apply asked for
    ASSERT_EQ(sync->status(), SyncCoordinator::Status::idle());
    EXPECT_EQ(card(*view, syncCard).value(), "Synced");
    EXPECT_EQ(card(*view, syncCard).caption(), "1 hour ago");
    // One item sent up, none brought down.
    EXPECT_EQ(card(*view, syncCard).footer(), "\u2193 0   \u2191 1");
}

TEST_F(OverviewCardsTest, SecurityCardReadsTheSettingsAtEachRendering) {
    auto view = page();
    EXPECT_EQ(card(*view, securityCard).value(), "Password");
    EXPECT_EQ(card(*view, securityCard).caption(), "Locks after 10 min");
    EXPECT_EQ(card(*view, securityCard).footer(), "All items readable");
    // The card shows the new 25 minutes only once a change it listens to arrives.
    rig.settings.setAutoLockMinutes(25);
    EXPECT_EQ(card(*view, securityCard).caption(), "Locks after 10 min");  // not observed
    rig.session().setTouchIDEnabled(true);                                 // a published change re-renders
    EXPECT_EQ(card(*view, securityCard).value(), "Touch ID");
    EXPECT_EQ(card(*view, securityCard).caption(), "Locks after 25 min");
}

TEST_F(OverviewCardsTest, ValueShrinksToFourFifthsBeforeItIsCut) {
    // A standalone card, so its value label can be resized on its own.
    SummaryCard summary("Security", Codicon::shield, Qt::blue, "Password", "Locks after 10 min", std::nullopt, {});
    ElidedLabel* value = summary.valueLabel();
    const double size = value->font().pixelSize();
    const int natural = value->sizeHint().width();
    // width is a share of the natural width, scale the expected share of the font size, whole
    // whether Password still shows uncut.
    struct Case {
        double width;  // of the natural width
        double scale;  // of the font size
        bool whole;
    } cases[] = {{1.2, 1, true}, {1, 1, true}, {0.9, 0.9, true}, {0.85, 0.85, true}, {0.5, 0.8, false}};
    for (const auto& c : cases) {
        value->resize(int(natural * c.width), value->sizeHint().height());
        SCOPED_TRACE(c.width);
        // Allows one pixel either way.
        EXPECT_NEAR(value->shownFont().pixelSize(), size * c.scale, 1);
        EXPECT_EQ(value->shownText() == "Password", c.whole) << value->shownText().toStdString();
    }
}

// The number of distinct columns the cards of a grid stand in.
int shownColumns(const std::vector<QWidget*>& cards) {
    std::set<int> xs;
    // Each card's left edge in window coordinates; cards sharing an x share a column.
    for (QWidget* card : cards) xs.insert(card->mapTo(card->window(), QPoint()).x());
    return int(xs.size());
}

TEST_F(OverviewCardsTest, ColumnsFollowTheWidthAtEachThreshold) {
    auto view = page();
    // 900 stands before any layout, giving four summary and three type columns.
    EXPECT_EQ(view->measuredWidth(), 900);  // before the first measurement
    EXPECT_EQ(view->summaryColumns(), 4);
    EXPECT_EQ(view->typeColumns(), 3);
    // Summary columns go from 1 to 2 at 348 and from 2 to 4 at 868; type columns go from 2 to 3 at
    // 548 and from 3 to 6 at 1068; each pair of cases straddles one edge.
    struct Case {
        int width, summary, type;
    } cases[] = {
        {347, 1, 2}, {348, 2, 2},  {547, 2, 2},  {548, 2, 3},  {867, 2, 3},
        {868, 4, 3}, {1067, 4, 3}, {1068, 4, 6}, {1500, 4, 6},
    };
    for (const auto& c : cases) {
        view->resize(c.width, 700);
        view->show();
        QApplication::processEvents();
        SCOPED_TRACE(c.width);
        EXPECT_EQ(view->measuredWidth(), c.width);
        EXPECT_EQ(view->summaryColumns(), c.summary);
        EXPECT_EQ(view->typeColumns(), c.type);
        EXPECT_EQ(shownColumns({view->summaryCards().begin(), view->summaryCards().end()}), c.summary);
        EXPECT_EQ(shownColumns({view->typeCards().begin(), view->typeCards().end()}), c.type);
        // The content never grows past 1,180 wide.
        EXPECT_LE(view->content()->width(), 1180);
    }
    // Beyond 1,180 points the content stays 1,180 wide, centred.
    const QRect content = view->content()->geometry();
    EXPECT_EQ(content.width(), 1180);
    // The left gap equals the right gap within a pixel; right() is the last pixel inside, hence
    // the minus one.
    EXPECT_NEAR(content.left(), view->viewport()->width() - content.right() - 1, 1);

    // Too low for the page: the scroll bar takes its room and the content narrows with the viewport.
    view->resize(700, 200);
    QApplication::processEvents();
    EXPECT_LE(view->content()->width(), view->viewport()->width());
    // measuredWidth follows the 700 the page was given.
    EXPECT_EQ(view->measuredWidth(), 700);
}

TEST_F(OverviewCardsTest, RenderingsAtEachColumnThreshold) {
    // Seven items across the kinds, two of them favourites and two of them logins.
    save("Bank", ItemType::login, true);
    save("Mail", ItemType::login);
    save("Stripe", ItemType::apiKey, true);
    save("Orders", ItemType::dbCredential);
    save("Deploy hook", ItemType::webhook);
    save("Recovery codes", ItemType::secureNote);
    save("Build server", ItemType::sshKey);
    sync->apply(rig.folderRemote(), std::nullopt, true);
    // Synced five minutes before the page's clock, so the sync card has a time to show.
    rig.wallClock = clock - 300;
    rig.settle();
    clock += StaleItems::age + 10;  // everything due for rotation, the charts empty
    struct Case {
        const char* name;
        int width, summary, type;
    } cases[] = {
        {"overview-1-2", 340, 1, 2}, {"overview-2-2", 420, 2, 2},  {"overview-2-3", 640, 2, 3},
        {"overview-4-3", 900, 4, 3}, {"overview-4-6", 1120, 4, 6}, {"overview-wide", 1400, 4, 6},
    };
    for (const auto& c : cases) {
        // Cases run in order, so from this one on the clock stays back and every later rendering
        // shows fresh items.
        if (std::string(c.name) == "overview-4-3") clock -= StaleItems::age + 10;  // back to fresh, lit charts
        SCOPED_TRACE(c.name);
        renderBothAppearances(
            c.name,
            [&] {
                // The page is released to the raw pointer the rendering helper takes.
                auto* view = page().release();
                view->resize(c.width, 600);
                view->show();
                QApplication::processEvents();
                // After a first layout the height is fixed to what the content asks for, so the
                // whole page is in the picture.
                view->setFixedSize(c.width, view->widget()->sizeHint().height());
                return view;
            },
            [&](QWidget* content, const QImage& picture, const QRect&, bool) {
                auto* view = static_cast<OverviewCards*>(content);
                EXPECT_TRUE(showsSomething(picture));
                // The columns in each picture match the width's thresholds.
                EXPECT_EQ(view->summaryColumns(), c.summary);
                EXPECT_EQ(view->typeColumns(), c.type);
            });
    }
}

}  // namespace
}  // namespace drovane::test
