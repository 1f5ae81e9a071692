/*
 * Tests the application's chrome: the RoundedScroller style that draws scroll bars as a thin knob
 * pill, the SideTipController that shows a hint beside a hovered control, the NotchHUD banner near
 * the top of the screen, the GlassSurface backdrop, and finally a rendered scrolled list on glass.
 * The pure geometry helpers (knobPill, position, Geometry::forScreen) are checked with tables
 * before the widgets are shown and polled. SideTipTest drives the controller with an injected
 * clock that returns the fixture's now field. NotchHUDTest injects a reduced-motion lookup, and
 * its TearDown clears it again so later tests see the default.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "Platform/ReducedMotion.h"
#include "UI/Glass/GlassSurface.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Scrollers/RoundedScroller.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Theme.h"

using namespace drovane;
using test::sendEnter;
using test::sendLeave;

namespace {

// Columns of the image that hold ink on the given row.
int inkedColumns(const QImage& image, int row) {
    // A pixel counts as ink when its alpha is above 40, so faint antialiased edges are left out.
    // Across a 12-pixel bar, an idle knob inks 4 columns and a hovered one 7.
    int count = 0;
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, row)) > 40;
    return count;
}

}  // namespace

// Along its length, the pill is inset 2 pixels at each end of the knob. Across it, an idle pill is
// 4 wide at offset 5, and a hovered one is 7 wide at offset 2. For example, a knob at y 50 with
// height 30 gives a pill at y 52 with height 26. A knob shorter than the pill is thick is
// stretched to that thickness (6 becomes 7). An empty knob gives nullopt, so nothing is drawn.
TEST(RoundedScroller, KnobTable) {
    const QRectF vertical(0, 0, 12, 200), horizontal(0, 0, 200, 12);
    const struct {
        const char* name;
        QRectF bounds, knob;
        bool hovering;
        std::optional<QRectF> pill;
    } cases[] = {
        {"vertical idle", vertical, {0, 50, 12, 30}, false, QRectF(5, 52, 4, 26)},
        {"vertical hovered", vertical, {0, 50, 12, 30}, true, QRectF(2, 52, 7, 26)},
        {"short knob never shorter than thick", vertical, {0, 50, 12, 6}, true, QRectF(2, 52, 7, 7)},
        {"horizontal idle", horizontal, {40, 0, 30, 12}, false, QRectF(42, 5, 26, 4)},
        {"empty knob draws nothing", vertical, {0, 0, 0, 0}, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundedScroller::knobPill(c.bounds, c.knob, c.hovering), c.pill) << c.name;
    // The knob's opacity rises from 0.2 to 0.34 under the pointer.
    EXPECT_DOUBLE_EQ(RoundedScroller::knobAlpha(false), 0.2);
    EXPECT_DOUBLE_EQ(RoundedScroller::knobAlpha(true), 0.34);
}

// The style must be the application-wide one so that every scroll bar uses it. Its extent stays 12
// even for mini controls, and it reports transient scroll bars.
TEST(RoundedScroller, InstalledForEveryScrollBar) {
    QStyle* style = QApplication::style();
    ASSERT_NE(qobject_cast<RoundedScroller*>(style), nullptr);
    QScrollArea area;
    EXPECT_EQ(area.verticalScrollBar()->style(), style);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent), 12);
    QStyleOptionSlider small;
    small.state |= QStyle::State_Mini;
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent, &small, area.verticalScrollBar()), 12);
    EXPECT_TRUE(style->styleHint(QStyle::SH_ScrollBar_Transient));
}

TEST(RoundedScroller, DrawsAThinPillThatThickensUnderThePointer) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.setValue(100);
    bar.resize(12, 200);
    bar.show();
    QApplication::processEvents();
    // Painting on a transparent background means any nonzero alpha is the style's own ink. The
    // pixel near the top then proves that no track is drawn.
    const QImage idle = test::paintTransparent(&bar);
    EXPECT_EQ(qAlpha(idle.pixel(6, 2)), 0) << "no track";
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0, option.maximum = 300, option.pageStep = 100, option.sliderPosition = 100,
    option.sliderValue = 100;
    // Range 0–300 with page step 100 makes 400 units of content in view 100 at a time. The knob is
    // therefore 200 × 100 / 400 = 50 long, and value 100 of 300 puts it a third of the way along
    // the remaining 150, at top 50.
    const QRect knob = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    EXPECT_EQ(knob.height(), 50);  // a quarter of the bar for a quarter of the content
    EXPECT_EQ(knob.top(), 50);
    EXPECT_EQ(inkedColumns(idle, knob.center().y()), 4);
    sendEnter(&bar);
    // WA_UnderMouse is set as well as sending the enter event, so the next paint treats the bar as
    // under the pointer.
    bar.setAttribute(Qt::WA_UnderMouse, true);
    QApplication::processEvents();
    const QImage hovered = test::paintTransparent(&bar);
    EXPECT_EQ(inkedColumns(hovered, knob.center().y()), 7);

    // A range of 0 to 0 means the content fits. The bar must then paint nothing, sampled every 10
    // rows.
    QScrollBar fits(Qt::Vertical);
    fits.setRange(0, 0);
    fits.resize(12, 200);
    const QImage empty = test::paintTransparent(&fits);
    for (int y = 0; y < 200; y += 10) EXPECT_EQ(inkedColumns(empty, y), 0);
}

// The tip goes 8 pixels right of the anchor and is centred on it vertically: x = 100 + 80 + 8 =
// 188, y = 110 − 11 = 99. It is pushed left to stay inside the visible area (1280 − 100 = 1180)
// and clamped at the top (0) and bottom (800 − 22 = 778). The left edge is not clamped. With no
// visible area nothing is clamped, so the tip lands at 1268, 789.
TEST(SideTip, PositionTable) {
    const QRectF screen(0, 0, 1280, 800);
    const struct {
        const char* name;
        QRectF anchor;
        QSizeF size;
        std::optional<QRectF> visible;
        QPointF expected;
    } cases[] = {
        {"right of the anchor, centred", {100, 100, 80, 20}, {60, 22}, screen, {188, 99}},
        {"pushed left at the right edge", {1200, 100, 60, 20}, {100, 22}, screen, {1180, 99}},
        {"kept below the top", {100, 0, 80, 10}, {60, 22}, screen, {188, 0}},
        {"kept above the bottom", {100, 790, 80, 10}, {60, 22}, screen, {188, 778}},
        {"the left edge is not clamped", {-60, 100, 10, 20}, {60, 22}, screen, {-42, 99}},
        {"no screen", {1200, 790, 60, 20}, {100, 22}, std::nullopt, {1268, 789}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SideTipController::position(c.anchor, c.size, c.visible), c.expected) << c.name;
}

// A shown window with two buttons to hover. The controller's clock is replaced so that
// grace-period timing follows the now field, not real time.
class SideTipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.setGeometry(100, 100, 400, 200);
        auto* layout = new QVBoxLayout(&window);
        first = new QPushButton(QStringLiteral("First"));
        second = new QPushButton(QStringLiteral("Second"));
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
        controller.setClock([this] { return now; });
    }

    SideTipController controller;
    double now = 50;
    QWidget window;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
};

// The first hover waits 250 ms before showing the tip. The tip then sits 8 pixels right of the
// control, centred on it within a pixel, in a panel that accepts neither focus nor input and is
// exactly as tall as its size hint.
TEST_F(SideTipTest, ShowsAfterTheDelayBesideTheControl) {
    controller.hover(QStringLiteral("First tip"), first);
    EXPECT_TRUE(controller.isPending());
    EXPECT_EQ(controller.pendingDelay(), 250);
    EXPECT_FALSE(controller.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return controller.isVisible(); }));
    EXPECT_EQ(controller.shownText(), QStringLiteral("First tip"));
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    EXPECT_EQ(controller.tipGeometry().x(), anchor.x() + anchor.width() + 8);
    EXPECT_NEAR(controller.tipGeometry().center().y(), anchor.center().y(), 1);
    EXPECT_TRUE(controller.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(controller.panel()->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(controller.panel()->height(), controller.panel()->sizeHint().height());
    test::render(controller.panel(), QStringLiteral("side-tip"));
    // Leaving hides a visible tip at once.
    controller.leave();
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(SideTipTest, LeavingBeforeTheDelayShowsNothing) {
    controller.hover(QStringLiteral("Never"), first);
    ASSERT_TRUE(controller.isPending());
    controller.leave();
    // Waiting until the controller is at rest gives a pending show its chance to fire before the
    // check.
    ASSERT_TRUE(test::waitUntilAtRest(&controller));  // a show still pending would have come
    EXPECT_FALSE(controller.isVisible());
}

// After a tip hides, the next hover shows with no delay if the clock has moved 0.3, but after a
// further 0.6 the full 250 ms delay is back.
TEST_F(SideTipTest, GracePeriodAfterATipHides) {
    controller.hover(QStringLiteral("First"), first);
    ASSERT_TRUE(test::waitUntil([&] { return controller.isVisible(); }));
    controller.leave();
    now += 0.3;
    controller.hover(QStringLiteral("Second"), second);
    EXPECT_EQ(controller.pendingDelay(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return controller.isVisible(); }, 100));
    EXPECT_EQ(controller.shownText(), QStringLiteral("Second"));
    controller.leave();
    now += 0.6;
    controller.hover(QStringLiteral("First again"), first);
    EXPECT_EQ(controller.pendingDelay(), 250);
}

// Both a mouse click and a key press on another control hide the tip. The click must still be
// delivered to that control, so its clicked signal fires exactly once.
TEST_F(SideTipTest, AClickHidesTheTipAndStillReachesItsTarget) {
    controller.hover(QStringLiteral("Tip"), first);
    ASSERT_TRUE(test::waitUntil([&] { return controller.isVisible(); }));
    QSignalSpy clicks(second, &QPushButton::clicked);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(clicks.count(), 1);
    controller.hover(QStringLiteral("Tip"), first);
    ASSERT_TRUE(test::waitUntil([&] { return controller.isVisible(); }));
    QTest::keyClick(second, Qt::Key_A);
    EXPECT_FALSE(controller.isVisible());
}

// With the anchor's window hidden, a hover must never produce a visible tip.
TEST_F(SideTipTest, NoTipForAHiddenWindow) {
    window.hide();
    controller.hover(QStringLiteral("Tip"), first);
    ASSERT_TRUE(test::waitUntilAtRest(&controller));
    EXPECT_FALSE(controller.isVisible());
}

// Before side tips are turned on, setHint gives an ordinary tooltip and an enter leaves the shared
// controller idle. Once turned on for the container, the child reports them as enabled, and enter
// and leave start and cancel a pending side tip on the shared controller.
TEST(SideTipHint, OrdinaryTooltipUnlessSideTipsAreOn) {
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    auto* plain = new QPushButton(QStringLiteral("Plain"));
    layout->addWidget(plain);
    SideTip::setHint(plain, QStringLiteral("Sync now"));
    container.show();
    EXPECT_EQ(plain->toolTip(), QStringLiteral("Sync now"));
    sendEnter(plain);
    EXPECT_FALSE(SideTipController::shared().isPending());
    sendLeave(plain);
    SideTip::setSideTipsEnabled(&container, true);
    EXPECT_TRUE(SideTip::sideTipsEnabled(plain));
    sendEnter(plain);
    EXPECT_TRUE(SideTipController::shared().isPending());
    sendLeave(plain);
    EXPECT_FALSE(SideTipController::shared().isPending());
}

// The frame is 360 × 64, centred horizontally and hung 6 pixels below the top of the available
// area: (1280 − 360) / 2 = 460, and 30 + 6 = 36 under a 30-pixel bar. On the second screen it is
// 1280 + (1920 − 360) / 2 = 2060. These screens have no notch, so its size is 0.
TEST(NotchHUD, GeometryHangsBelowTheTopOfTheAvailableArea) {
    const struct {
        QRectF screen, available, frame;
    } cases[] = {
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}, {460, 6, 360, 64}},
        {{0, 0, 1280, 800}, {0, 30, 1280, 770}, {460, 36, 360, 64}},
        {{1280, 0, 1920, 1080}, {1280, 0, 1920, 1050}, {2060, 6, 360, 64}},
    };
    for (const auto& c : cases) {
        const auto geometry = NotchHUD::Geometry::forScreen(c.screen, c.available);
        EXPECT_EQ(geometry.frame, c.frame);
        EXPECT_EQ(geometry.notchWidth, 0);
        EXPECT_EQ(geometry.notchHeight, 0);
    }
    NotchHUD hud;
    // A HUD that has not been shown keeps its collapsed 96 × 8 shape.
    EXPECT_EQ(hud.shapeSize(), QSizeF(96, 8));
}

class NotchHUDTest : public ::testing::Test {
  protected:
    // An active window with a focused line edit, so the tests can check that the HUD never takes
    // focus or activation.
    void SetUp() override {
        ReducedMotion::setLookup([this] { return reduced; });
        window.setGeometry(300, 300, 300, 100);
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
        field->setFocus();
    }
    void TearDown() override { ReducedMotion::setLookup({}); }

    bool reduced = false;
    QWidget window;
    QLineEdit* field = nullptr;
};

TEST_F(NotchHUDTest, ShowsAtTheTopCentreWithoutTakingFocus) {
    NotchHUD hud;
    hud.show(QStringLiteral("Synced"), QStringLiteral("All items are up to date"), 3.2);
    ASSERT_TRUE(hud.isShown());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds down for an even width (639 for 0..1279), hence the + 1 before
    // subtracting half the frame width.
    EXPECT_EQ(hud.panel()->geometry(), QRect(available.center().x() + 1 - 180, available.top() + 6, 360, 64));
    EXPECT_TRUE(hud.isExpanded());
    EXPECT_EQ(hud.message(), (NotchHUD::Message{QStringLiteral("Synced"), QStringLiteral("All items are up to date")}));
    // 600 ms is the full-motion shape animation. The checks wait until the shape reaches 360 × 64
    // and the content is fully opaque.
    EXPECT_EQ(hud.shapeAnimationMilliseconds(), 600);
    ASSERT_TRUE(test::waitUntil([&] { return hud.shapeSize() == QSizeF(360, 64) && hud.contentOpacity() >= 1; }));
    QApplication::processEvents();
    EXPECT_TRUE(window.isActiveWindow());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(hud.panel()->isActiveWindow());
    EXPECT_TRUE(hud.panel()->windowFlags() & Qt::WindowTransparentForInput);
    // Renders in both appearances, then switches back to light so later tests start from it.
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        const QImage picture =
            test::render(hud.panel(), dark ? QStringLiteral("notch-hud-dark") : QStringLiteral("notch-hud-light"));
        // The application's icon (its blue tile) at the left, 36 points square, centred on the row.
        const QRect icon(20, 14, 36, 36);
        const QColor tile = picture.pixelColor(icon.left() + 3, icon.center().y());
        EXPECT_GT(tile.blue(), tile.red() + 80) << tile.name().toStdString();
        EXPECT_EQ(qAlpha(picture.pixel(icon.left() - 4, icon.center().y())), 255) << "black around it";
        EXPECT_EQ(picture.pixelColor(icon.left() - 4, icon.center().y()), QColor(Qt::black));
        // The title and the detail line, in white, right of the icon.
        EXPECT_GT(test::strongestContrast(picture, QRect(icon.right() + 12, 14, 200, 18), Qt::black), 10);
        EXPECT_GT(test::strongestContrast(picture, QRect(icon.right() + 12, 32, 200, 18), Qt::black), 4.5);
    }
    test::useAppearance(false);
}

TEST_F(NotchHUDTest, ASecondShowReplacesTheTextAndRestartsTheTime) {
    NotchHUD hud;
    hud.show(QStringLiteral("First"), QStringLiteral("one"), 3.2);
    // Lets more than 200 ms of the 3.2-second display pass, so the restart is measurable.
    ASSERT_TRUE(test::waitUntil([&] { return hud.remainingBeforeWithdrawal() < 3000; }));
    hud.show(QStringLiteral("Second"), QStringLiteral("two"), 3.2);
    EXPECT_EQ(hud.message().title, QStringLiteral("Second"));
    EXPECT_GT(hud.remainingBeforeWithdrawal(), 3100);
}

// With a 0.2-second display, the HUD collapses on its own but stays shown while withdrawing. A new
// show during that time expands it again and cancels the ordering out. It then withdraws and
// disappears within 3 seconds.
TEST_F(NotchHUDTest, WithdrawsByItselfAndReopensDuringTheWithdrawal) {
    NotchHUD hud;
    hud.show(QStringLiteral("Quick"), QStringLiteral("note"), 0.2);
    ASSERT_TRUE(test::waitUntil([&] { return !hud.isExpanded(); }));
    EXPECT_TRUE(hud.isShown()) << "still on screen while withdrawing";
    hud.show(QStringLiteral("Again"), QStringLiteral("note"), 0.2);
    EXPECT_TRUE(hud.isExpanded());
    EXPECT_FALSE(hud.isOrderingOut()) << "the earlier withdrawal was cancelled";
    EXPECT_TRUE(hud.isShown());
    ASSERT_TRUE(test::waitUntil([&] { return !hud.isShown(); }, 3000));
    EXPECT_FALSE(hud.isExpanded());
}

// With reduced motion, the shape animation takes 120 ms instead of 600.
TEST_F(NotchHUDTest, ReducedMotionUsesAShortEaseInsteadOfTheSpring) {
    reduced = true;
    NotchHUD hud;
    hud.show(QStringLiteral("Still"), QStringLiteral("calm"), 1);
    EXPECT_EQ(hud.shapeAnimationMilliseconds(), 120);
}

// The corner pixel is transparent because of the 18-pixel radius, and the centre is nearly opaque.
// The top edge differs from the pixel 5 rows below it because of the hairline.
TEST(GlassSurface, FrostedFillWithAHairlineInsideItsOutline) {
    auto* content = new QWidget;
    content->setFixedSize(200, 120);
    GlassSurface glass(18, false, content);
    glass.resize(200, 120);
    glass.show();
    QApplication::processEvents();
    const QImage image = test::paintTransparent(&glass);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
    EXPECT_GT(qAlpha(image.pixel(100, 60)), 200) << "material";
    const QColor edge = image.pixelColor(100, 0);
    const QColor inside = image.pixelColor(100, 5);
    EXPECT_NE(edge, inside) << "hairline along the top edge";
}

// For each appearance, builds the list off screen, scrolls it halfway, renders it, and then checks
// the rows, the knob and the absence of a track. The appearance is reset to light at the end.
TEST(ChromeRenderings, AScrolledListOnAGlassSurface) {
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        QWidget holder;
        holder.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(16, 16, 16, 16);
        auto* list = new QListWidget;
        for (int i = 0; i < 40; ++i) list->addItem(QStringLiteral("Row %1").arg(i + 1));
        list->setFixedSize(220, 180);
        list->setFrameShape(QFrame::NoFrame);
        list->viewport()->setAutoFillBackground(false);
        auto* glass = new GlassSurface(18, false, list);
        glass->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(glass);
        holder.setAttribute(Qt::WA_DontShowOnScreen);
        holder.show();
        QApplication::processEvents();
        // Scrolling to half the maximum puts the knob mid-bar, away from the strip checked for a
        // track.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        EXPECT_GT(list->verticalScrollBar()->value(), 0);
        const QImage picture =
            test::render(&holder, dark ? QStringLiteral("scrolled-list-dark") : QStringLiteral("scrolled-list-light"));
        // The rows' titles fit their rows, and the thin knob shows over the list's trailing edge.
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            // Only rows that meet the viewport are checked against their titles.
            if (row.isEmpty() || !list->viewport()->rect().intersects(row)) continue;
            EXPECT_GE(row.width(), metrics.horizontalAdvance(list->item(i)->text())) << i;
        }
        QScrollBar* bar = list->verticalScrollBar();
        const QRect barOnPicture(bar->mapTo(&holder, QPoint(0, 0)), bar->size());
        // The surface colour is sampled 20 pixels left of the bar, on the same row as its centre.
        const QColor surface = picture.pixelColor(barOnPicture.left() - 20, barOnPicture.center().y());
        EXPECT_GT(test::strongestContrast(picture, barOnPicture, surface), 1.25) << "knob";
        // Well above the knob (which sits halfway down), below the surface's rounded corner and left of its hairline,
        // no track shows.
        const QRect above(barOnPicture.left(), barOnPicture.top() + 20, barOnPicture.width() - 2, 10);
        // A contrast of exactly 1.0 means every pixel in the strip matches the surface.
        EXPECT_EQ(test::strongestContrast(picture, above, surface), 1.0) << "no track";
    }
    test::useAppearance(false);
}
