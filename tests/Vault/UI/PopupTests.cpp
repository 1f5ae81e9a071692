/*
 * Exercises the shared MenuPanelController, and the widgets that open popups through it, inside a
 * real shown window. The popups are menus built from MenuItem lists, text bubbles and content
 * cards. Most tests open a popup with show, showText or showContent against the fixture's anchor
 * button. They then read the panel's card geometry, the MenuList inside it, its keyboard and
 * pointer handling, and how it is dismissed. The controller is one shared object, so tests reach
 * the open panel through it. Other tests check MenuList, InfoTip and EmptyState on their own, some
 * through pixel renderings in both appearances.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "AppTest.h"
#include "Platform/ScreenCapturePolicy.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Popup/InfoCard.h"
#include "UI/Popup/MenuList.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"
#include "UI/Tips/InfoTip.h"

using namespace drovane;

namespace {

// Builds `count` rows titled "Item 1", "Item 2" and so on, all with the key glyph. Only the row at
// checkedIndex is checked, so the default -1 checks none. When `log` is given, each row's action
// appends "action N" with its 1-based number, which shows a test which row ran. Otherwise the rows
// have no action.
std::vector<MenuItem> makeItems(int count, std::vector<std::string>* log = nullptr, int checkedIndex = -1) {
    std::vector<MenuItem> items;
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        item.title = QStringLiteral("Item %1").arg(i + 1);
        item.icon = Codicon::key;
        item.checked = i == checkedIndex;
        if (log) item.action = [log, i] { log->push_back("action " + std::to_string(i + 1)); };
        items.push_back(std::move(item));
    }
    return items;
}

// Counts top-level MenuPanel windows that are visible, so a replaced panel that is only hidden
// does not count.
int visiblePanels() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MenuPanel*>(widget) && widget->isVisible()) ++count;
    }
    return count;
}

// A window with an anchor button, and a controller of the test's own.
class PopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The anchor keeps a fixed 120 x 24 at the layout's top left, and the stretch below takes
        // the rest, so its place on screen is predictable. The window must be exposed, within the
        // shared bound, before anything is anchored to it.
        window.setGeometry(200, 150, 500, 400);
        auto* layout = new QVBoxLayout(&window);
        anchor = new QPushButton(QStringLiteral("Anchor"));
        anchor->setFixedSize(120, 24);
        layout->addWidget(anchor, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
    }

    // Lets events the test left queued be handled before the next test starts.
    void TearDown() override { QApplication::processEvents(); }

    // Returns the MenuList inside the controller's current panel, or null when no panel is open or
    // when the panel holds other content.
    MenuList* openList() const {
        return MenuPanelController::shared().panel() ? MenuPanelController::shared().panel()->findChild<MenuList*>()
                                                     : nullptr;
    }

    // The anchor's rectangle in global coordinates, the same space the card geometry is compared
    // in.
    QRect anchorOnScreen() const { return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()); }

    // Gives the window the keyboard, as a person's click in it does, and waits until the application has it. A popup
    // takes the keyboard from the X server; when it goes, the server gives it to no window of ours, and the
    // application learns a moment later that it has lost it, which closes any popup it shows by then (rightly: the
    // person went to another program). With the window given the keyboard after that loss, no such news is still on
    // its way when the next popup opens.
    bool keyboardOnWindow() {
        window.activateWindow();
        // The result is false if the window does not get the keyboard in time; callers assert on
        // it.
        return QTest::qWaitFor([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() &&
                   QGuiApplication::applicationState() == Qt::ApplicationActive;
        });
    }

    QWidget window;
    QPushButton* anchor = nullptr;
};

}  // namespace

TEST_F(PopupTest, MenuOpensBelowTheAnchorAtItsNaturalSize) {
    auto& controller = MenuPanelController::shared();
    controller.show(makeItems(3), anchor, 0, false);
    MenuPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 20000));
    // Three 28-point rows, two 2-point gaps between them and 6 points of padding above and below:
    // 84 + 4 + 12 = 100.
    EXPECT_EQ(panel->cardGeometry().height(), 3 * 28 + 2 * 2 + 2 * 6);
    // The card's left edge meets the anchor's left edge, and its top is 4 points below the anchor.
    // QRect::bottom() is the anchor's last pixel row, hence the +1 before the gap.
    EXPECT_EQ(panel->cardGeometry().topLeft(), QPoint(anchorOnScreen().left(), anchorOnScreen().bottom() + 1 + 4));
    // The panel's screen-capture sharing type is expected to be "none".
    EXPECT_EQ(ScreenCapturePolicy::sharingType(panel), QStringLiteral("none"));
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    // The list takes the keyboard as the menu opens, and with no checked item it hides the check
    // column.
    EXPECT_TRUE(list->hasFocus());
    EXPECT_FALSE(list->showsChecks());
}

TEST_F(PopupTest, MenuHeightAndWidthLimits) {
    auto& controller = MenuPanelController::shared();
    controller.show(makeItems(17), anchor, 0, false);  // 17 x 28 + 16 x 2 + 12 = 520 natural
    ASSERT_NE(controller.panel(), nullptr);
    // The natural height of 520 is capped at 380.
    EXPECT_EQ(controller.panel()->cardGeometry().height(), 380);

    // A minimum width of 250 widens two short rows to exactly 250.
    controller.show(makeItems(2), anchor, 250, false);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_EQ(controller.panel()->cardGeometry().width(), 250);

    std::vector<MenuItem> wide = makeItems(1);
    wide[0].title = QStringLiteral("A title long enough to need far more than one hundred points of room");
    // A minimum of 100 does not narrow a row whose title needs more room, so the card grows past
    // 300.
    controller.show(std::move(wide), anchor, 100, false);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_GT(controller.panel()->cardGeometry().width(), 300);
}

TEST_F(PopupTest, AScrollingMenuKeepsItsNaturalWidth) {
    auto& controller = MenuPanelController::shared();
    // The natural width comes from a standalone MenuList with the same 17 rows. The scrolling card
    // must keep that width and the 380 cap rather than narrowing the rows to make room for a bar.
    const int natural = MenuList(makeItems(17), false, 0, nullptr).sizeHint().width();
    controller.show(makeItems(17), anchor, 0, false);
    ASSERT_NE(controller.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel(), drovane::test::waitBoundMilliseconds));
    EXPECT_EQ(controller.panel()->cardGeometry().size(), QSize(natural, 380));
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->width(), natural) << "the rows keep the whole width";
    // The overlay scroll bar lies within the rows' trailing space, clear of their text.
    auto* scroller = controller.panel()->findChild<QScrollArea*>();
    QScrollBar* bar = scroller->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->mapTo(scroller, QPoint(0, 0)).x(),
              natural - MenuList::padding - MenuList::rowPadding - MenuList::trailingSpace);
}

TEST_F(PopupTest, TrailingAlignmentLinesUpRightEdges) {
    auto& controller = MenuPanelController::shared();
    // With trailing alignment the card's right edge lines up with the anchor's right edge instead
    // of left edges meeting.
    controller.show(makeItems(2), anchor, 250, true);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_EQ(controller.panel()->cardGeometry().right(), anchorOnScreen().right());
}

TEST_F(PopupTest, OnlyOnePopupAtATime) {
    auto& controller = MenuPanelController::shared();
    controller.show(makeItems(2), anchor, 0, false);
    // The QPointer turns null if the replaced panel is deleted, so the check below accepts either
    // deleted or hidden.
    QPointer<MenuPanel> first = controller.panel();
    controller.showText(QStringLiteral("Explanation"), anchor, 288);
    QApplication::processEvents();
    EXPECT_NE(controller.panel(), first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_EQ(visiblePanels(), 1);
    // Content in a beside placement replaces the bubble the same way, still leaving a single
    // visible panel.
    controller.showContent(anchor, Placement::beside, nullptr, [](auto) { return new QLabel(QStringLiteral("Card")); });
    QApplication::processEvents();
    EXPECT_EQ(visiblePanels(), 1);
}

// For each way a card can close (its own closer, Escape, a click outside, or another popup
// opening), the dismiss handler must run exactly once. It must also run only after the controller
// no longer reports the panel. Calling the saved closer again afterwards must not run it a second
// time.
TEST_F(PopupTest, CardDismissHandlerRunsExactlyOnceEachWayOut) {
    auto& controller = MenuPanelController::shared();
    enum Way { closeCallback, escape, outsideClick, nextPopup };
    for (Way way : {closeCallback, escape, outsideClick, nextPopup}) {
        // SCOPED_TRACE prints the enum as its number, 0 to 3 in declaration order.
        SCOPED_TRACE(way);
        // Each round starts with the window holding the keyboard, so news of the last round's
        // popup losing it cannot close this round's card.
        ASSERT_TRUE(keyboardOnWindow());
        int dismissals = 0;
        bool panelGoneWhenHandled = false;
        std::function<void()> close;
        controller.showContent(
            anchor, Placement::below,
            [&] {
                ++dismissals;
                panelGoneWhenHandled = controller.panel() == nullptr;
            },
            [&](std::function<void()> closer) {
                // The builder receives the card's closer; it is kept so the round can close the
                // card directly and call it again at the end.
                close = closer;
                auto* label = new QLabel(QStringLiteral("Card"));
                label->setFixedSize(160, 80);
                return label;
            });
        QPointer<MenuPanel> panel = controller.panel();
        ASSERT_NE(panel, nullptr);
        // Watched through a guard: a panel that closed meanwhile is deleted while the wait turns the event loop.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !panel || (panel->windowHandle() && panel->windowHandle()->isExposed()); }, 20000));
        ASSERT_TRUE(panel) << "the card closed before it was on the screen";
        switch (way) {
            case closeCallback:
                close();
                break;
            case escape:
                QTest::keyClick(panel->content(), Qt::Key_Escape);
                break;
            case outsideClick:
                // Point (400, 300) in window coordinates is to the right of and below the anchor
                // and the 160 x 80 card beneath it, so the click lands outside the card.
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
                break;
            case nextPopup:
                controller.show(makeItems(2), anchor, 0, false);
                break;
        }
        QApplication::processEvents();
        EXPECT_EQ(dismissals, 1);
        EXPECT_TRUE(panelGoneWhenHandled);
        if (way == nextPopup) {
            EXPECT_NE(controller.panel(), nullptr) << "the menu opens after the handler";
            // An empty item list opens nothing. It is used here so the menu this round opened is
            // not carried into the next.
            controller.show({}, anchor, 0, false);
        } else {
            EXPECT_EQ(controller.panel(), nullptr);
        }
        // Nothing later runs it again.
        close();
        QApplication::processEvents();
        EXPECT_EQ(dismissals, 1);
    }
}

// A button that was never shown has no place on screen. The content is not built, the dismiss
// handler is not called and no panel opens. A menu on that button opens nothing either, and
// neither does an empty menu on the real anchor.
TEST_F(PopupTest, AnchorOffScreenOpensNothing) {
    auto& controller = MenuPanelController::shared();
    QPushButton hidden;
    bool built = false, dismissed = false;
    controller.showContent(
        &hidden, Placement::below, [&] { dismissed = true; },
        [&](auto) {
            built = true;
            return new QLabel;
        });
    EXPECT_FALSE(built);
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(controller.panel(), nullptr);
    controller.show(makeItems(2), &hidden, 0, false);
    EXPECT_EQ(controller.panel(), nullptr);
    controller.show({}, anchor, 0, false);
    EXPECT_EQ(controller.panel(), nullptr) << "an empty menu opens nothing";
}

TEST_F(PopupTest, ChosenRowClosesThePopupBeforeItsActionRuns) {
    auto& controller = MenuPanelController::shared();
    std::vector<std::string> log;
    auto items = makeItems(3, &log);
    // The second row's action records whether a panel still exists when it runs, which shows
    // whether closing came before acting.
    items[1].action = [&] { log.push_back(controller.panel() ? "action with popup open" : "action after close"); };
    controller.show(std::move(items), anchor, 0, false);
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel(), drovane::test::waitBoundMilliseconds));
    // rowRect is in the list's own coordinates, the ones mouseClick on the list expects.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"action after close"});
    EXPECT_EQ(controller.panel(), nullptr);
}

TEST_F(PopupTest, KeyboardNavigationAndInitialHighlight) {
    auto& controller = MenuPanelController::shared();
    std::vector<std::string> log;
    // With the third row checked, the check column shows and the highlight starts on that checked
    // row.
    auto items = makeItems(4, &log, 2);
    const UUID third = items[2].id, last = items[3].id;
    controller.show(std::move(items), anchor, 0, false);
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->showsChecks());
    EXPECT_EQ(list->highlighted(), third);
    // Down twice from the third row stops on the fourth. Up goes back to the third, and Return
    // runs "action 3" and closes the panel.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);  // no wrap-around
    EXPECT_EQ(list->highlighted(), last);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->highlighted(), third);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"action 3"});
    EXPECT_EQ(controller.panel(), nullptr);

    log.clear();
    // With nothing checked, the check column is hidden and the first row starts highlighted. Up
    // from the first row stays there, and Escape closes without running any action.
    controller.show(makeItems(3, &log), anchor, 0, false);
    list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->showsChecks());
    EXPECT_EQ(list->highlighted(), list->items()[0].id);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->highlighted(), list->items()[0].id);
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(controller.panel(), nullptr);
}

TEST_F(PopupTest, PointerHighlightStaysAfterLeaving) {
    auto& controller = MenuPanelController::shared();
    std::vector<std::string> log;
    controller.show(makeItems(3, &log), anchor, 0, false);
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    QTest::mouseMove(list, list->rowRect(1).center());
    // The highlight is waited for, so it need not follow the move event at once.
    ASSERT_TRUE(test::waitUntil([&] { return list->highlighted() == list->items()[1].id; }));
    QTest::mouseMove(list, QPoint(1, list->height() - 1));  // the padding, outside every row
    QApplication::processEvents();
    // Leaving every row keeps the last highlight, so Return still runs the second row's action.
    EXPECT_EQ(list->highlighted(), list->items()[1].id);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"action 2"});
}

TEST(MenuList, RowGeometry) {
    auto items = makeItems(3);
    items[1].subtitle = QStringLiteral("Second line");
    MenuList list(std::move(items), false, 0, nullptr);
    list.resize(list.sizeHint());
    // A row with a subtitle is 38 tall against 28 for a title alone, so 28 + 38 + 28 + 2 x 2 gaps
    // + 2 x 6 padding = 110.
    EXPECT_EQ(list.sizeHint().height(), 28 + 38 + 28 + 2 * 2 + 2 * 6);
    // Rows are inset 6 on each side. Row 1 starts at 6 + 28 + 2 = 36 and row 2 at 36 + 38 + 2 =
    // 76.
    EXPECT_EQ(list.rowRect(0), QRect(6, 6, list.width() - 12, 28));
    EXPECT_EQ(list.rowRect(1), QRect(6, 36, list.width() - 12, 38));
    EXPECT_EQ(list.rowRect(2).top(), 76);
    // With nothing highlighted (never shown) both keys pick the first row.
    EXPECT_FALSE(list.highlighted());
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.highlighted(), list.items()[0].id);
    QTest::keyClick(&list, Qt::Key_Return);  // no onDone, no action: nothing happens
}

TEST(MenuList, ImageWinsOverIconAndReturnWithoutHighlightDoesNothing) {
    MenuItem imageOnly, both;
    imageOnly.title = both.title = QStringLiteral("Row");
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    imageOnly.image = both.image = picture;
    both.icon = Codicon::key;
    MenuList a({imageOnly}, false, 0, nullptr), b({both}, false, 0, nullptr);
    // An image takes the glyph's place, so a row with both an image and an icon sizes the same as
    // a row with the image alone.
    EXPECT_EQ(a.sizeHint(), b.sizeHint());
    int done = 0;
    // An empty list has no row to highlight, so Down leaves nothing highlighted and Return never
    // calls onDone.
    MenuList empty({}, false, 0, [&] { ++done; });
    QTest::keyClick(&empty, Qt::Key_Down);
    QTest::keyClick(&empty, Qt::Key_Return);
    EXPECT_FALSE(empty.highlighted());
    EXPECT_EQ(done, 0);
}

TEST_F(PopupTest, DropdownChecksEqualValuesAndWritesTheChoice) {
    // Two options share the value 5, so both are checked. The shown title and the initial
    // highlight come from the first of them.
    std::vector<Dropdown::Option> options = {
        {1, QStringLiteral("One minute"), Codicon::history, std::nullopt},
        {5, QStringLiteral("Five minutes"), std::nullopt, QStringLiteral("Recommended")},
        {5, QStringLiteral("Also five"), std::nullopt, std::nullopt},
    };
    // Parented to the fixture's window, which owns and deletes it.
    auto* dropdown = new Dropdown(5, options, 100, &window);
    dropdown->move(10, 100);
    dropdown->show();
    QSignalSpy changes(dropdown, &Dropdown::selectionChanged);
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("Five minutes"));
    EXPECT_EQ(dropdown->accessibilityValue(), QStringLiteral("Five minutes"));
    QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rect().center());
    MenuList* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 3u);
    EXPECT_FALSE(list->items()[0].checked);
    EXPECT_TRUE(list->items()[1].checked);
    EXPECT_TRUE(list->items()[2].checked);
    EXPECT_EQ(list->highlighted(), list->items()[1].id);
    // The menu is at least as wide as the dropdown it opens from.
    EXPECT_GE(MenuPanelController::shared().panel()->cardGeometry().width(), dropdown->width());
    // Choosing row 0 sets the selection to 1, emits selectionChanged once and changes the shown
    // title.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    QApplication::processEvents();
    EXPECT_EQ(dropdown->selection(), QVariant(1));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("One minute"));
}

TEST_F(PopupTest, DropdownWithoutMatchOrOptions) {
    // A value that no option carries shows "Choose…" and leaves the accessibility value empty.
    auto* dropdown = new Dropdown(42, {{1, QStringLiteral("One"), std::nullopt, std::nullopt}}, 0, &window);
    dropdown->show();
    EXPECT_EQ(dropdown->shownTitle(), QStringLiteral("Choose…"));
    EXPECT_EQ(dropdown->accessibilityValue(), QString());
    // With the options cleared, a click opens no menu, as an empty menu opens nothing.
    dropdown->setOptions({});
    QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rect().center());
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
}

TEST_F(PopupTest, NarrowDropdownOpensAMenuAsWideAsItself) {
    auto* dropdown = new Dropdown(1, {{1, QStringLiteral("A"), std::nullopt, std::nullopt}}, 150, &window);
    dropdown->show();
    QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rect().center());
    ASSERT_NE(MenuPanelController::shared().panel(), nullptr);
    // The menu is as wide as the dropdown itself, which stays narrower than 200.
    EXPECT_EQ(MenuPanelController::shared().panel()->cardGeometry().width(), dropdown->width());
    EXPECT_LT(dropdown->width(), 200);
}

TEST_F(PopupTest, MenuButtonAsksForItemsAtEachClickAndIsAtLeast200Wide) {
    int asked = 0;
    auto* button = new MenuButton(
        QStringLiteral("More"), Codicon::ellipsis, PillKind::ghost, true, false,
        [&] {
            ++asked;
            return makeItems(2);
        },
        &window);
    button->show();
    // Items are asked for on each click and not when the button is built. Two short rows give a
    // card of exactly 200.
    EXPECT_EQ(asked, 0);
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(asked, click);
        ASSERT_NE(MenuPanelController::shared().panel(), nullptr);
        EXPECT_EQ(MenuPanelController::shared().panel()->cardGeometry().width(), 200);
    }
    EXPECT_EQ(button->height(), 24);
}

TEST_F(PopupTest, InfoTipOpensA288PointBubble) {
    auto* tip = new InfoTip(QStringLiteral("What is short?"), QStringLiteral("Short."), &window);
    tip->move(200, 120);
    tip->show();
    // The glyph is 16 x 14. Its tooltip is the fixed "What is this?" whatever the title, while the
    // title and text become the accessible name and description.
    EXPECT_EQ(tip->size(), QSize(16, 14));
    EXPECT_EQ(tip->toolTip(), QStringLiteral("What is this?"));
    EXPECT_EQ(tip->accessibleName(), QStringLiteral("What is short?"));
    EXPECT_EQ(tip->accessibleDescription(), QStringLiteral("Short."));
    QTest::mouseClick(tip, Qt::LeftButton, {}, tip->rect().center());
    MenuPanel* panel = MenuPanelController::shared().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->cardGeometry().width(), 288);
    const QPoint tipOnScreen = tip->mapToGlobal(QPoint(0, 0));
    // The bubble starts 12 left of the glyph, 14 + 4 below its top, the same as the "text bubble
    // starts 12 left" case of the placement table.
    EXPECT_EQ(panel->cardGeometry().x(), tipOnScreen.x() - 12);
    EXPECT_EQ(panel->cardGeometry().y(), tipOnScreen.y() + 14 + 4);
    const int shortHeight = panel->cardGeometry().height();

    auto* longTip =
        new InfoTip(QStringLiteral("What is long?"),
                    QString(QStringLiteral("A long explanation that wraps onto several lines. ")).repeated(6), &window);
    longTip->move(200, 140);
    longTip->show();
    QTest::mouseClick(longTip, Qt::LeftButton, {}, longTip->rect().center());
    panel = MenuPanelController::shared().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->cardGeometry().width(), 288);
    // Six repeats of a long sentence keep the 288 width and wrap to more than 40 points taller
    // than the short bubble.
    EXPECT_GT(panel->cardGeometry().height(), shortHeight + 40);
    // A click on the bubble closes it.
    QTest::mouseClick(panel->content(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
}

TEST(InfoTip, HoverTurnsTheGlyphToTheAccent) {
    InfoTip tip(QStringLiteral("Why?"), QStringLiteral("Why"));
    // The glyph starts in the secondary colour.
    EXPECT_EQ(tip.glyphColor().rgba(), Theme::secondary().rgba());
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&tip, &enter);
    // The enter event starts the hover. The level is waited for because it need not reach 1 at
    // once, and once it does the glyph takes the accent colour.
    ASSERT_TRUE(test::waitUntil([&] { return tip.hoverLevel() >= 1; }));
    EXPECT_EQ(tip.glyphColor().rgba(), Theme::accentColor().rgba());
}

TEST(EmptyState, CentredInTheWholeArea) {
    EmptyState empty(Codicon::inbox, QStringLiteral("No items"), std::nullopt);
    // Without a message only the title label exists.
    EXPECT_EQ(empty.messageLabel(), nullptr);
    empty.resize(600, 400);
    empty.show();
    QApplication::processEvents();
    const QRect title = empty.titleLabel()->geometry();
    // In a 600 x 400 area the title's centre must lie within 2 points of x 300, but only within 40
    // of y 200.
    EXPECT_NEAR(title.center().x(), 300, 2);
    EXPECT_NEAR(title.center().y(), 200, 40);
    EXPECT_EQ(empty.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(EmptyState, TextsWrapWithinTheWidthAndStandOut) {
    const struct {
        const char* name;
        int width;
        bool wraps;
    } cases[] = {{"empty-state", 320, false}, {"empty-state-narrow", 120, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::renderBothAppearances(
            QString::fromLatin1(c.name),
            [&] {
                auto* empty = new EmptyState(Codicon::inbox, QStringLiteral("No items yet"),
                                             QStringLiteral("Items you add show up here."));
                empty->setFixedWidth(c.width);
                empty->setMinimumHeight(200);
                return empty;
            },
            [&](QWidget* content, const QImage& picture, const QRect& area, bool) {
                auto* empty = static_cast<EmptyState*>(content);
                for (QLabel* label : {empty->titleLabel(), empty->messageLabel()}) {
                    EXPECT_TRUE(test::showsAllText(label)) << label->text().toStdString();
                    EXPECT_GE(label->x(), 0);
                    // Each label shows all of its text and stays inside the widget's width.
                    EXPECT_LE(label->geometry().right(), content->width() - 1);
                }
                const QFontMetrics metrics(empty->messageLabel()->font());
                EXPECT_EQ(empty->messageLabel()->height() >= 2 * metrics.lineSpacing(), c.wraps);
                // Small text needs at least 3:1 against the window to be read.
                const QRect message = empty->messageLabel()->geometry().translated(area.topLeft());
                EXPECT_GE(test::strongestContrast(picture, message, Theme::canvas()), 3.0);
            });
    }
}

TEST_F(PopupTest, RenderingsOfAnOpenMenuAndAnInfoCard) {
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Four rows: row 1 is checked and so highlighted, row 2 gets a subtitle and row 3 loses
        // its glyph, covering each row layout.
        auto items = makeItems(4, nullptr, 1);
        items[2].subtitle = QStringLiteral("With a subtitle");
        items[3].icon.reset();
        MenuPanelController::shared().show(std::move(items), anchor, 0, false);
        ASSERT_NE(MenuPanelController::shared().panel(), nullptr);
        const QImage menu = test::render(MenuPanelController::shared().panel(), QStringLiteral("popup-menu") + suffix);
        MenuList* list = openList();
        ASSERT_NE(list, nullptr);
        const QPoint listOrigin = list->mapTo(MenuPanelController::shared().panel(), QPoint(0, 0));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const MenuItem& item = list->items()[size_t(i)];
            const QRect row = list->rowRect(i);
            // Check column, glyph column where there is a glyph, then the text, which fits the row.
            double room = row.width() - 2 * MenuList::rowPadding - MenuList::checkSize - MenuList::partSpacing;
            if (item.icon) room -= MenuList::glyphSize + MenuList::partSpacing;
            EXPECT_GE(room, QFontMetricsF(Theme::body()).horizontalAdvance(item.title));
            if (item.subtitle) {
                EXPECT_GE(room, QFontMetricsF(Theme::caption()).horizontalAdvance(*item.subtitle));
            }
            // The highlighted (checked) row is filled with the accent fill; the text of every row shows on its fill.
            const QColor fill = menu.pixelColor(row.translated(listOrigin).topLeft() + QPoint(row.width() / 2, 2));
            if (i == 1) {
                EXPECT_EQ(fill.rgb(), Theme::accentFill().rgb());
            }
            EXPECT_GT(test::strongestContrast(menu, row.translated(listOrigin), fill), 3);
        }
        MenuPanelController::shared().showText(
            QStringLiteral("The authenticator key is the secret behind the six-digit codes; keep it private."), anchor,
            288);
        MenuPanel* bubble = MenuPanelController::shared().panel();
        ASSERT_NE(bubble, nullptr);
        const QImage card = test::render(bubble, QStringLiteral("info-card") + suffix);
        test::expectEveryLabelShowsItsText(bubble);
        EXPECT_EQ(bubble->cardGeometry().width(), 288);
        auto* text = bubble->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        // The sentence is too long for 288 points, so the bubble's label must wrap onto at least
        // two lines.
        EXPECT_GE(text->height(), 2 * QFontMetrics(text->font()).lineSpacing()) << "wrapped onto two lines";
        EXPECT_GT(
            test::strongestContrast(card, QRect(text->mapTo(bubble, QPoint(0, 0)), text->size()), Theme::canvas()),
            4.5);
        MenuPanelController::shared().show({}, anchor, 0, false);
    }
    // Puts the light appearance back for the tests that follow.
    test::useAppearance(false);
}
