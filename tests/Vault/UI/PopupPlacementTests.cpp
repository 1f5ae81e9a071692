/*
 * Checks PopupPlacement::position against a table of cases, each giving a popup size, an anchor
 * rectangle, a horizontal offset, a placement and an optional visible area, with the expected
 * top-left point. The expected values imply a gap of 4 points below or above the anchor and 8
 * points beside it. They also keep a 4-point margin from the edges of the visible area.
 */
#include <gtest/gtest.h>

#include "UI/Popup/PopupPlacement.h"

using namespace drovane;

TEST(PopupPlacement, Table) {
    const QRectF screen(0, 0, 1280, 800);
    // The visible area starts at y 30, so the top clamp becomes 30 + 4 = 34 instead of 4.
    const QRectF withBar(0, 30, 1280, 770);
    // Worked cases: "below flips" would land at 764 + 4 = 768, and 768 + 120 = 888 passes 800, so
    // the popup goes above at 740 - 4 - 120 = 616. "wider than the screen" clamps x to 1280 - 4 -
    // 1400 = -124, so its right edge stays inside and its left edge does not. With no visible area
    // nothing is clamped.
    const struct {
        const char* name;
        QSizeF size;
        QRectF anchor;
        double xOffset;
        Placement placement;
        std::optional<QRectF> visible;
        QPointF expected;
    } cases[] = {
        {"below", {200, 120}, {100, 100, 80, 24}, 0, Placement::below, screen, {100, 128}},
        {"below flips above near the bottom", {200, 120}, {100, 740, 80, 24}, 0, Placement::below, screen, {100, 616}},
        {"above", {200, 120}, {100, 300, 80, 24}, 0, Placement::above, screen, {100, 176}},
        {"above never flips, clamps", {200, 120}, {100, 10, 80, 24}, 0, Placement::above, screen, {100, 4}},
        {"above clamps under a top bar", {200, 120}, {100, 40, 80, 24}, 0, Placement::above, withBar, {100, 34}},
        {"beside", {200, 120}, {100, 100, 80, 24}, 0, Placement::beside, screen, {188, 100}},
        {"beside ignores the offset", {200, 120}, {100, 100, 80, 24}, 30, Placement::beside, screen, {188, 100}},
        {"beside pushed left over the anchor", {200, 120}, {1200, 100, 60, 24}, 0, Placement::beside, screen, {1076, 100}},
        {"beside never flips, clamps up", {200, 120}, {100, 760, 60, 24}, 0, Placement::beside, screen, {168, 676}},
        {"text bubble starts 12 left", {288, 60}, {300, 100, 16, 14}, -12, Placement::below, screen, {288, 118}},
        {"trailing alignment", {250, 100}, {500, 100, 80, 24}, 80 - 250, Placement::below, screen, {330, 128}},
        {"left margin", {200, 100}, {0, 100, 80, 24}, -12, Placement::below, screen, {4, 128}},
        {"taller than the screen keeps its top inside", {200, 900}, {100, 100, 80, 24}, 0, Placement::below, screen,
         {100, 4}},
        {"wider than the screen keeps its right edge inside", {1400, 100}, {100, 100, 80, 24}, 0, Placement::below,
         screen, {-124, 128}},
        {"no screen: first position", {200, 120}, {100, 740, 80, 24}, 0, Placement::below, std::nullopt, {100, 768}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PopupPlacement::position(c.size, c.anchor, c.xOffset, c.placement, c.visible), c.expected) << c.name;
    }
}
