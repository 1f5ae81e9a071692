// Runs under openbox: maximising and moving are the window manager's business.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "UI/Glass/WindowDragArea.h"

using namespace drovane;

namespace {

void doubleClick(QWidget* widget, QPoint at) {
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release2(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    QApplication::sendEvent(widget, &twice);
    QApplication::sendEvent(widget, &release2);
}

class WindowDragAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 420, 240);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new WindowDragArea;
        area->setFixedHeight(40);
        layout->addWidget(area);
        layout->addStretch();
        button = new QPushButton(QStringLiteral("Control"), area);
        button->setGeometry(300, 8, 100, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    WindowDragArea* area = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

TEST_F(WindowDragAreaTest, DoubleClickTogglesMaximised) {
    ASSERT_FALSE(window.isMaximized());
    doubleClick(area, QPoint(40, 20));
    ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }, 3000));
    ASSERT_TRUE(test::waitUntil([&] { return window.width() > 420; }, 3000)) << "the window manager maximised it";
    doubleClick(area, QPoint(40, 20));
    ASSERT_TRUE(test::waitUntil([&] { return !window.isMaximized(); }, 3000));
    EXPECT_TRUE(test::waitUntil([&] { return window.width() == 420; }, 3000));
}

TEST_F(WindowDragAreaTest, ControlsOverTheAreaKeepTheirClicks) {
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(area->lastMoveStarted());
}

TEST_F(WindowDragAreaTest, APressHandsTheMoveToTheWindowManager) {
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_TRUE(area->lastMoveStarted());
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(40, 20));
}
