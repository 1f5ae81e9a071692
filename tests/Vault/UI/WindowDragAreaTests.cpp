// Runs under openbox: maximising and moving are the window manager's business. The pointer is driven through the X
// server with xdotool, so the window manager sees the same clicks and motion a person's mouse would make.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "UI/Glass/WindowDragArea.h"

using namespace drovane;

namespace {

// xdotool moves the X pointer in screen coordinates, so the widget-local point is mapped to global
// first. The returned arguments form a "mousemove x y" command that callers prefix to further
// commands.
QStringList pointerTo(QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

class WindowDragAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With no frame from the window manager, the drag area is the only place to move or
        // maximise the window by hand.
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 420, 240);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new WindowDragArea;
        area->setFixedHeight(40);
        layout->addWidget(area);
        layout->addStretch();
        // The button is a child of the area, at x 300–400. This lets one test check that a control
        // over the area keeps its own clicks.
        button = new QPushButton(QStringLiteral("Control"), area);
        button->setGeometry(300, 8, 100, 24);
        window.show();
        window.activateWindow();
        // The window must be active before xdotool sends input, or the window manager may deliver
        // the clicks elsewhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    }

    // A real double-click on the area, 80 ms between the clicks.
    bool doubleClickArea() {
        // Point (40, 20) is in the area, well left of the button at x 300. "click --repeat 2
        // --delay 80 1" clicks button 1 twice, 80 ms apart.
        return test::xdotool(pointerTo(area, QPoint(40, 20)) +
                             QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    }

    QWidget window;
    WindowDragArea* area = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

TEST_F(WindowDragAreaTest, DoubleClickTogglesMaximised) {
    ASSERT_FALSE(window.isMaximized());
    ASSERT_TRUE(doubleClickArea());
    // The window manager acts asynchronously, so the test waits up to 3 s. A width above 420
    // confirms the geometry really changed, not just the state flag.
    ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized() && window.width() > 420; }, 3000))
        << "the window manager maximised it";
    EXPECT_FALSE(area->lastMoveStarted()) << "clicks without motion never hand the pointer over";
    ASSERT_TRUE(doubleClickArea());
    // A second double-click restores the window to its original 420-px width.
    EXPECT_TRUE(test::waitUntil([&] { return !window.isMaximized() && window.width() == 420; }, 3000));
}

TEST_F(WindowDragAreaTest, PressAndMoveDragsTheWindow) {
    const QPoint before = window.frameGeometry().topLeft();
    // The first step passes the threshold and hands the move over; the window then follows the second step.
    ASSERT_TRUE(test::xdotool(pointerTo(area, QPoint(40, 20)) +
                              QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                                          QStringLiteral("0.2"), QStringLiteral("mousemove_relative"),
                                          QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("sleep"),
                                          QStringLiteral("0.4"), QStringLiteral("mousemove_relative"),
                                          QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("sleep"),
                                          QStringLiteral("0.4"), QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(area->lastMoveStarted());
    ASSERT_TRUE(test::waitUntil([&] { return window.frameGeometry().topLeft() != before; }, 3000));
    const QPoint moved = window.frameGeometry().topLeft() - before;
    EXPECT_NEAR(moved.x(), 40, 4);
    EXPECT_NEAR(moved.y(), 30, 4);
    EXPECT_FALSE(window.isMaximized());
}

TEST_F(WindowDragAreaTest, ControlsOverTheAreaKeepTheirClicks) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    // (50, 12) is the middle of the 100×24 button.
    ASSERT_TRUE(
        test::xdotool(pointerTo(button, QPoint(50, 12)) + QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitUntil([&] { return clicks.count() == 1; }));
    // Neither a move nor a maximise may come from a click that landed on the control.
    EXPECT_FALSE(area->lastMoveStarted());
    EXPECT_FALSE(window.isMaximized());
}
