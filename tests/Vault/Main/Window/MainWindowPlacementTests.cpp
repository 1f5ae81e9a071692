// The main window under openbox: closed and shown again (as a second launch does), it comes back where the person
// had put it, at the size they gave it.

#include <gtest/gtest.h>

#include <QApplication>

#include "DesktopInput.h"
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

}  // namespace
}  // namespace drovane::test
