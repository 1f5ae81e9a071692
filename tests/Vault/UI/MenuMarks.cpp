/*
 * Checks, from the pixels a main window actually paints, that the menu column's marks of state
 * reach a 3:1 contrast or more against what lies around them. selectedRow finds the visible
 * checked MenuRow or, failing that, the visible selected RailItem, and hands back through `room`
 * the margin its mark is laid out in. expectMenuMarksStandOut rebuilds the mark's rectangle from
 * that margin in the row's own coordinates and compares its centre with the fill just past it. It
 * then compares the footer button's sync dot with a pixel just inside its left edge.
 */
#include "MenuMarks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "ShownPixels.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/RailItem.h"
#include "UI/Main/SelectionMark.h"

namespace drovane::test {
namespace {

// Menu rows are searched before rail items. `room` is written only when something is found, so the
// caller must initialise it. For a rail item it is half the width left beside its centred tile.
const QWidget* selectedRow(MainWindow* window, double& room) {
    for (const MenuRow* row : window->findChildren<MenuRow*>())
        if (row->isVisible() && row->isChecked()) {
            room = MenuRow::inset;
            return row;
        }
    for (const RailItem* item : window->findChildren<RailItem*>())
        if (item->isVisible() && item->isSelected()) {
            room = (RailItem::itemWidth - RailItem::tileSize) / 2;
            return item;
        }
    return nullptr;
}

}  // namespace

void expectMenuMarksStandOut(MainWindow* window, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    double room = 0;
    const QWidget* row = selectedRow(window, room);
    ASSERT_TRUE(row) << "no selected row in sight";
    const QImage picture = shown(row);
    // Row-local coordinates are used because `shown(row)` returns an image of the row alone.
    const QRectF mark = SelectionMark::rect(QRectF(QPointF(0, 0), row->size()), room, false);
    // The centre is sampled so that anti-aliased edges of the mark do not blend into the colour
    // read.
    const QColor markShown = picture.pixelColor(mark.center().toPoint());
    // The fill between the mark and the row's content (a focus ring may lie along the row's edge).
    const QColor fill = picture.pixelColor(int(std::ceil(mark.right())), picture.height() / 2);
    EXPECT_GE(contrastRatio(markShown, fill), 3)
        << row->metaObject()->className() << "'s selection mark " << markShown.name().toStdString() << " on "
        << fill.name().toStdString();

    const auto* button = window->findChild<FooterMenuButton*>();
    ASSERT_TRUE(button && button->isVisible());
    const QImage footer = shown(button);
    const QRectF dot = FooterMenuButton::dotRect();
    const QColor dotShown = footer.pixelColor(dot.center().toPoint());
    // One pixel in from the dot's left edge, on its vertical centre, is read as the ring around
    // the dot.
    const QColor ring = footer.pixelColor(int(dot.left()) + 1, int(dot.center().y()));
    EXPECT_GE(contrastRatio(dotShown, ring), 3)
        << "the sync dot " << dotShown.name().toStdString() << " on " << ring.name().toStdString();
}

}  // namespace drovane::test
