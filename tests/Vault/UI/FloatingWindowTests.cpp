// Popups, side tips and the heads-up display on a real X server, with and without a compositing manager (xcompmgr,
// started and stopped by this program): what lands on the screen around their rounded corners.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "AppTest.h"
#include "Platform/Compositor.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

const QColor backdropColour(40, 150, 120);

// Colours closer to the backdrop than to black: what shows where a window is see-through (a shadow may darken it).
bool showsBackdrop(const QColor& pixel) { return pixel.green() > backdropColour.green() / 2 && pixel.blue() > 40; }

// A screen-filling window in one flat colour, with two anchors.
class FloatingWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        QPalette palette;
        palette.setColor(QPalette::Window, backdropColour);
        backdrop.setPalette(palette);
        backdrop.setAutoFillBackground(true);
        menuAnchor = new QPushButton(QStringLiteral("Menu"), &backdrop);
        menuAnchor->setGeometry(200, 250, 120, 24);
        tipAnchor = new QPushButton(QStringLiteral("Tip"), &backdrop);
        tipAnchor->setGeometry(700, 300, 80, 24);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop, drovane::test::waitBoundMilliseconds));
    }

    void TearDown() override {
        MenuPanelController::shared().show({}, menuAnchor, 0, false);
        tips.leave();
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished();
        }
        test::useAppearance(false);
    }

    void startCompositor() {
        compositor.start(QStringLiteral("xcompmgr"), QStringList());
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(test::waitUntil([] { return Compositor::isActive(); }, 5000));
    }

    // Opens a menu, a side tip and the heads-up display at once and waits until they have settled.
    void openAll() {
        std::vector<MenuItem> items(3);
        for (size_t i = 0; i < items.size(); ++i) items[i].title = QStringLiteral("Row %1").arg(i + 1);
        MenuPanelController::shared().show(std::move(items), menuAnchor, 180, false);
        ASSERT_NE(MenuPanelController::shared().panel(), nullptr);
        tips.hover(QStringLiteral("A side tip"), tipAnchor);
        ASSERT_TRUE(test::waitUntil([&] { return tips.isVisible(); }));
        hud.show(QStringLiteral("Synced"), QStringLiteral("All items are up to date"), 30);
        ASSERT_TRUE(test::waitUntil([&] { return hud.shapeSize() == QSizeF(360, 64) && hud.contentOpacity() >= 1; }));
        ASSERT_TRUE(test::waitUntilAtRest(&tips));
        // What they drew has reached the screen: two pictures of it in a row agree.
        QImage previous;
        ASSERT_TRUE(test::waitUntil([&] {
            QImage now = grabScreen();
            const bool same = now == previous;
            previous = std::move(now);
            return same;
        }));
    }

    static QImage grabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // The corners just inside each window's card show the backdrop, and its middle the card's own colour.
    void expectRoundedCorners(const QImage& screen, const QRect& card, const QColor& middleNear, const char* what) {
        SCOPED_TRACE(what);
        for (const QPoint corner : {card.topLeft() + QPoint(1, 1), card.topRight() + QPoint(-1, 1),
                                    card.bottomLeft() + QPoint(1, -1), card.bottomRight() + QPoint(-1, -1)}) {
            EXPECT_TRUE(showsBackdrop(screen.pixelColor(corner)))
                << corner.x() << "," << corner.y() << " " << screen.pixelColor(corner).name().toStdString();
        }
        const QColor middle = screen.pixelColor(card.center());
        EXPECT_LT(std::abs(middle.lightness() - middleNear.lightness()), 24) << middle.name().toStdString();
    }

    QWidget backdrop;
    QPushButton* menuAnchor = nullptr;
    QPushButton* tipAnchor = nullptr;
    SideTipController tips;
    NotchHUD hud;
    QProcess compositor;
};

}  // namespace

TEST_F(FloatingWindowTest, WithoutACompositorEachWindowIsCutToItsOutline) {
    ASSERT_FALSE(Compositor::isActive());
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        openAll();
        MenuPanel* menu = MenuPanelController::shared().panel();
        EXPECT_FALSE(menu->isComposited());
        EXPECT_EQ(menu->geometry(), menu->cardGeometry()) << "no room for a shadow";
        EXPECT_FALSE(menu->mask().isEmpty());
        EXPECT_FALSE(hud.panel()->mask().isEmpty());
        const QImage screen = grabScreen();
        expectRoundedCorners(screen, menu->cardGeometry(), Theme::canvas(), "menu");
        expectRoundedCorners(screen, tips.tipGeometry(), QColor(33, 33, 33), "side tip");
        expectRoundedCorners(screen, hud.panel()->geometry(), Qt::black, "heads-up display");
        // A one-pixel outline sets the menu off; right outside it the backdrop shows untouched.
        const QRect card = menu->cardGeometry();
        const QPoint edge(card.center().x(), card.top());
        EXPECT_GT(std::abs(screen.pixelColor(edge).lightness() - screen.pixelColor(card.center()).lightness()), 10);
        EXPECT_EQ(screen.pixelColor(edge - QPoint(0, 2)), backdropColour);
        screen.copy(0, 0, 1000, 420)
            .save(test::renderingsFolder() + QStringLiteral("/floating-uncomposited") +
                  (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
}

TEST_F(FloatingWindowTest, WithACompositorEachWindowIsRoundedAndCastsAShadow) {
    startCompositor();
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        openAll();
        MenuPanel* menu = MenuPanelController::shared().panel();
        EXPECT_TRUE(menu->isComposited());
        const int margin = MenuPanel::shadow.margin();
        EXPECT_EQ(menu->geometry(), menu->cardGeometry().adjusted(-margin, -margin, margin, margin));
        EXPECT_TRUE(menu->mask().isEmpty());
        EXPECT_TRUE(hud.panel()->mask().isEmpty());
        QImage screen;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                screen = grabScreen();
                return showsBackdrop(screen.pixelColor(hud.panel()->geometry().topLeft() + QPoint(1, 1)));
            },
            3000));
        expectRoundedCorners(screen, menu->cardGeometry(), Theme::canvas(), "menu");
        expectRoundedCorners(screen, tips.tipGeometry(), QColor(33, 33, 33), "side tip");
        expectRoundedCorners(screen, hud.panel()->geometry(), Qt::black, "heads-up display");
        // Below the menu the shadow darkens the backdrop, fading with distance.
        const QRect card = menu->cardGeometry();
        const int x = card.center().x();
        const QColor near = screen.pixelColor(x, card.bottom() + 3),
                     far = screen.pixelColor(x, card.bottom() + margin + 4);
        EXPECT_EQ(far, backdropColour);
        EXPECT_LT(near.green(), backdropColour.green() - 10) << "shadow";
        EXPECT_TRUE(showsBackdrop(near));
        screen.copy(0, 0, 1000, 420)
            .save(test::renderingsFolder() + QStringLiteral("/floating-composited") +
                  (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    compositor.terminate();
    compositor.waitForFinished();
    EXPECT_TRUE(test::waitUntil([] { return !Compositor::isActive(); }, 5000)) << "follows the manager going away";
}
