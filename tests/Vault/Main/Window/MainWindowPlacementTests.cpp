// The main window under openbox: closed and shown again (as a second launch does), it comes back where the person
// had put it, at the size they gave it; started again, it opens where it was left, on a screen that is there, and
// maximised when it was left maximised.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <vector>

#include "App/MainWindow.h"
#include "DesktopInput.h"
#include "Main/MainWindowFrame.h"
#include "MainWindowRig.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

TEST(MainWindowPlacement, ShownAgainAfterClosingItKeepsItsPlaceAndSize) {
    MainWindowRig rig;
    auto window = rig.makeWindow();
    window->state().setDidShowWelcome(true);
    ASSERT_TRUE(showForReal(window.get(), QSize(900, 600)));
    window->move(window->pos() + QPoint(140, 90));
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft().x() >= 140; }));
    QApplication::processEvents();
    const QRect placed = window->geometry();

    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    window->show();
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return window->isVisible() && window->geometry() == placed; }))
        << "at " << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
        << window->height() << ", want " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
        << placed.height();
}

// The screens' room for windows, the primary first.
std::vector<QRect> availableAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    return areas;
}

// Shows a window made afresh as the program's start does (no size of the test's own) and waits until the window
// manager has it on screen.
bool showAsAtStart(MainWindow& window) {
    window.show();
    window.raise();
    window.activateWindow();
    return waitUntil([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); });
}

TEST(MainWindowPlacement, TheNextStartOpensItWhereThePersonLeftItAtTheSizeTheyGaveIt) {
    MainWindowRig rig;
    QRect left;
    {
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        // Moved by its title bar and made larger by its bottom-right corner, with the pointer.
        const QRect frame = window->frameGeometry();
        const QPoint title(frame.left() + 200, (frame.top() + window->geometry().top()) / 2);
        ASSERT_TRUE(drag(title, title + QPoint(140, 90)));
        ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == frame.topLeft() + QPoint(140, 90); }))
            << window->frameGeometry().x() << "," << window->frameGeometry().y();
        const QPoint corner = window->frameGeometry().bottomRight() - QPoint(2, 2);
        ASSERT_TRUE(drag(corner, corner + QPoint(160, 80)));
        ASSERT_TRUE(waitUntil([&] { return window->width() > MainWindow::defaultSize.width() + 100; }))
            << window->width() << "x" << window->height();
        QApplication::processEvents();
        left = window->geometry();
        rig.pump(1);  // the window rests: its frame is kept
    }  // the program ends

    MainWindow again(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    again.state().setDidShowWelcome(true);
    ASSERT_TRUE(showAsAtStart(again));
    EXPECT_TRUE(waitUntil([&] { return again.geometry() == left; }))
        << "at " << again.geometry().x() << "," << again.geometry().y() << " " << again.width() << "x"
        << again.height() << ", want " << left.x() << "," << left.y() << " " << left.width() << "x" << left.height();
}

// The point of the window's title bar a person grabs: in the desktop's frame above the content.
QPoint titleBar(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    return {frame.left() + 200, (frame.top() + window.geometry().top()) / 2};
}

// Maximises or restores the window as a person does under openbox: a double click on its title bar.
bool doubleClickTitleBar(const QWidget& window) { return doubleClickAt(titleBar(window)); }

TEST(MainWindowPlacement, MaximisedItOpensMaximisedAndUnMaximisedWhereItWas) {
    MainWindowRig rig;
    const QRect screen = availableAreas().front();
    QRect normal;
    {
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        // Moved by its title bar, with the pointer, then maximised there.
        const QRect frame = window->frameGeometry();
        ASSERT_TRUE(drag(titleBar(*window), titleBar(*window) + QPoint(120, 70)));
        ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == frame.topLeft() + QPoint(120, 70); }))
            << window->frameGeometry().x() << "," << window->frameGeometry().y();
        QApplication::processEvents();
        normal = window->geometry();
        ASSERT_TRUE(doubleClickTitleBar(*window));
        ASSERT_TRUE(waitUntil([&] { return window->isMaximized() && window->width() > normal.width(); }))
            << window->width() << "x" << window->height();
        rig.pump(1);  // the window rests: its frame is kept
        // The program ends (Ctrl+Q).
    }

    MainWindow again(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    again.state().setDidShowWelcome(true);
    ASSERT_TRUE(showAsAtStart(again));
    EXPECT_TRUE(waitUntil([&] { return again.isMaximized() && again.frameGeometry().width() == screen.width(); }))
        << "at " << again.geometry().x() << "," << again.geometry().y() << " " << again.width() << "x" << again.height()
        << (again.isMaximized() ? ", maximised" : ", not maximised");
    EXPECT_TRUE(screen.contains(again.frameGeometry()));
    EXPECT_TRUE(reachableByClick(&again));

    // Un-maximised, it goes back to where it was before.
    ASSERT_TRUE(doubleClickTitleBar(again));
    EXPECT_TRUE(waitUntil([&] { return !again.isMaximized() && again.geometry() == normal; }))
        << "at " << again.geometry().x() << "," << again.geometry().y() << " " << again.width() << "x" << again.height()
        << ", want " << normal.x() << "," << normal.y() << " " << normal.width() << "x" << normal.height();
}

TEST(MainWindowPlacement, AFrameKeptOnAMonitorThatWentAwayOpensOnTheScreen) {
    MainWindowRig rig;
    const QRect screen = availableAreas().front();
    // Kept on a second monitor to the right, taller than this screen.
    MainWindowFrame::store(rig.rig.settings,
                           {QRect(screen.right() + 200, 100, 1200, screen.height() + 300), QMargins(1, 24, 1, 5)});
    MainWindow window(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    window.state().setDidShowWelcome(true);
    ASSERT_TRUE(showAsAtStart(window));
    EXPECT_TRUE(waitUntil([&] { return screen.contains(window.frameGeometry()); }))
        << "at " << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x"
        << window.height();
    EXPECT_EQ(window.width(), 1200) << "its width fits: kept";
    EXPECT_TRUE(reachableByClick(&window));
}

}  // namespace
}  // namespace drovane::test
