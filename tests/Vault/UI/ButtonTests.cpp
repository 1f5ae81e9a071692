/*
 * Exercises the PillButton and IconButton widgets: sizes derived from compactness, title and
 * diameter, colours per PillKind at rest and on hover, the disabled and pressed states, and
 * finally a rendered sheet of every kind in both appearances. Hover and press are animated, so a
 * test sends an enter or press event and then polls with test::waitUntil or test::waitUntilAtRest
 * until the level settles before it reads colours or scale. Expected colours are built from Theme
 * values, so the tests follow the theme rather than fixed RGB numbers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "AppTest.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

// Order in which the rendering sheet lays out its rows, one row per kind.
const PillKind allKinds[] = {PillKind::primary, PillKind::secondary, PillKind::danger, PillKind::ghost};

// Gives the names used by SCOPED_TRACE and in the sheet's titles. The empty return after the
// switch covers a value outside the four enumerators.
const char* kindName(PillKind kind) {
    switch (kind) {
        case PillKind::primary:
            return "primary";
        case PillKind::secondary:
            return "secondary";
        case PillKind::danger:
            return "danger";
        case PillKind::ghost:
            return "ghost";
    }
    return "";
}

}  // namespace

TEST(PillButton, SizeFollowsCompactnessAndTitle) {
    for (bool compact : {true, false}) {
        PillButton pill(QStringLiteral("Save"), Codicon::save, PillKind::primary, compact);
        const int height = compact ? 24 : 30, padding = compact ? 10 : 14, glyph = compact ? 12 : 13;
        EXPECT_EQ(pill.height(), height);
        EXPECT_EQ(pill.glyphSize(), glyph);
        // Expected width is the glyph, a 6-pixel gap and the title's advance, rounded up, plus
        // padding on both sides. For a regular pill that is ceil(13 + 6 + advance of "Save") + 2 ×
        // 14.
        const double label = glyph + 6 + QFontMetricsF(pill.labelFont()).horizontalAdvance(QStringLiteral("Save"));
        EXPECT_EQ(pill.width(), int(std::ceil(label)) + 2 * padding);
        EXPECT_EQ(pill.labelFont().pixelSize(), compact ? 11 : 13);
        EXPECT_EQ(pill.labelFont().weight(), QFont::Medium);
    }
}

// The 120-pixel-wide parent is far narrower than the title. The pill must keep its full width
// instead of being squeezed by the layout. The bound adds the regular glyph (13), the gap (6) and
// both paddings (2 × 14).
TEST(PillButton, LongTitleWidensThePillAndIsNeverSqueezed) {
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    const QString title = QStringLiteral("A very long title that would never fit in a narrow window at all");
    auto* pill = new PillButton(title, Codicon::warning, PillKind::secondary, false);
    layout->addWidget(pill);
    parent.resize(120, 60);
    parent.show();
    QApplication::processEvents();
    EXPECT_GE(pill->width(), QFontMetricsF(pill->labelFont()).horizontalAdvance(title) + 13 + 6 + 28);
    EXPECT_EQ(pill->height(), 30);
    // Changing the title must resize the pill, here down to less than 100 pixels.
    pill->setTitle(QStringLiteral("Short"));
    EXPECT_LT(pill->width(), 100);
}

TEST(PillButton, ColoursTable) {
    const QColor primary = Theme::primary(), accent = Theme::accentFill(), red = Theme::red();
    // For each kind: the label colour, the fill at rest, the fill when fully hovered, and whether
    // a border is drawn. Only primary darkens its accent on hover, by mixing in 12% black. The
    // other kinds raise the opacity of a tint of their base colour.
    const struct {
        PillKind kind;
        QColor label, fillRest, fillHover;
        bool visibleBorder;
    } cases[] = {
        {PillKind::primary, Qt::white, accent, Theme::mix(accent, Qt::black, 0.12), false},
        {PillKind::secondary, primary, Theme::withOpacity(primary, 0.06), Theme::withOpacity(primary, 0.10), true},
        {PillKind::danger, red, Theme::withOpacity(red, 0.10), Theme::withOpacity(red, 0.18), false},
        {PillKind::ghost, Theme::secondary(), Theme::withOpacity(primary, 0.0), Theme::withOpacity(primary, 0.07),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        PillButton pill(QStringLiteral("Go"), Codicon::check, c.kind, true);
        if (c.kind == PillKind::danger) {
            // A red that reads on its own red tint (the theme's tests measure it): the red's hue, deepened.
            EXPECT_NEAR(pill.labelColor().hsvHue(), c.label.hsvHue(), 4);
            EXPECT_LE(pill.labelColor().valueF(), c.label.valueF() + 0.01);
        } else {
            EXPECT_EQ(pill.labelColor().rgba(), c.label.rgba());
        }
        EXPECT_EQ(pill.fillColor().rgba(), c.fillRest.rgba());
        EXPECT_EQ(pill.borderColor().alpha() > 0, c.visibleBorder);
        // The fill is read only once the hover animation reaches level 1. It is then compared by
        // alpha and lightness within 0.01, not exactly.
        test::sendEnter(&pill, QPointF(4, 4));
        ASSERT_TRUE(test::waitUntil([&] { return pill.hoverLevel() >= 1; }));
        EXPECT_NEAR(pill.fillColor().alphaF(), c.fillHover.alphaF(), 0.01);
        EXPECT_NEAR(pill.fillColor().lightnessF(), c.fillHover.lightnessF(), 0.01);
        // A ghost pill's label rests in the secondary colour and turns primary under hover.
        if (c.kind == PillKind::ghost) {
            EXPECT_EQ(pill.labelColor().rgba(), primary.rgba());
        }
    }
}

// A disabled pill fades to 0.45, shows the arrow cursor, and keeps its hover level at 0 even after
// an enter event.
TEST(PillButton, DisabledPillFadesAndIgnoresHover) {
    PillButton pill(QStringLiteral("Delete"), Codicon::trash, PillKind::danger, false);
    pill.setEnabled(false);
    EXPECT_DOUBLE_EQ(pill.opacity(), 0.45);
    EXPECT_EQ(pill.cursor().shape(), Qt::ArrowCursor);
    test::sendEnter(&pill, QPointF(4, 4));
    ASSERT_TRUE(test::waitUntilAtRest(&pill));  // a hover that had begun has ended
    EXPECT_FALSE(pill.isHovering());
    EXPECT_DOUBLE_EQ(pill.hoverLevel(), 0);
    // Re-enabling restores the pointing cursor and picks up the pointer that is still inside, with
    // no new enter event.
    pill.setEnabled(true);
    EXPECT_EQ(pill.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(pill.isHovering()) << "the pointer is still inside once enabled";
}

TEST(PillButton, PressScalesAndClickRunsTheActionOnce) {
    PillButton pill(QStringLiteral("Go"), Codicon::check, PillKind::primary, false);
    pill.show();
    QSignalSpy clicks(&pill, &QAbstractButton::clicked);
    QTest::mousePress(&pill, Qt::LeftButton, {}, pill.rect().center());
    // Once the press animation is full, the pill is scaled to 0.96. The clicked signal fires once,
    // on release, and the scale returns to 1.0 as the press level falls back to 0.
    ASSERT_TRUE(test::waitUntil([&] { return pill.pressLevel() >= 1; }));
    EXPECT_DOUBLE_EQ(pill.scale(), 0.96);
    QTest::mouseRelease(&pill, Qt::LeftButton, {}, pill.rect().center());
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return pill.pressLevel() <= 0; }));
    EXPECT_DOUBLE_EQ(pill.scale(), 1.0);
}

// The copy glyph is half the diameter, rounded half up: 24→12, 25→13, 28→14, 21→11. The eye glyphs
// are about two thirds of it: 24→16, 28→19. The button is always a square of the diameter,
// truncated to an int.
TEST(IconButton, GlyphSizeAndHelp) {
    const struct {
        Codicon icon;
        double diameter;
        int glyph;
    } cases[] = {{Codicon::copy, 24, 12}, {Codicon::copy, 25, 13}, {Codicon::copy, 28, 14},
                 {Codicon::copy, 21, 11}, {Codicon::eye, 24, 16},  {Codicon::eyeClosed, 28, 19}};
    for (const auto& c : cases) {
        IconButton button(c.icon, QStringLiteral("Copy password"), PillKind::ghost, c.diameter);
        EXPECT_EQ(button.glyphSize(), c.glyph) << c.diameter;
        EXPECT_EQ(button.size(), QSize(int(c.diameter), int(c.diameter)));
    }
    // One string serves as both tooltip and accessible name.
    IconButton button(Codicon::copy, QStringLiteral("Copy password"), PillKind::ghost, 24);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copy password"));
    EXPECT_EQ(button.accessibleName(), button.toolTip());
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus) << "focus by Tab, never by a click";
}

// Icon buttons tint unlike pills at rest. Primary and ghost rest clear and hover at 8%, while
// secondary and danger use the pill tints. Each expected alpha is the base colour's alpha times
// the factor.
TEST(IconButton, FillsAndFades) {
    const QColor primary = Theme::primary();
    const struct {
        PillKind kind;
        double rest, hover;
    } cases[] = {{PillKind::primary, 0, 0.08},
                 {PillKind::ghost, 0, 0.08},
                 {PillKind::secondary, 0.06, 0.10},
                 {PillKind::danger, 0.10, 0.18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        IconButton button(Codicon::add, QStringLiteral("Add"), c.kind, 24);
        const QColor base = c.kind == PillKind::danger ? Theme::red() : primary;
        EXPECT_NEAR(button.fillColor().alphaF(), base.alphaF() * c.rest, 0.01);
        // The foreground is red for danger and the theme's secondary colour for every other kind.
        EXPECT_EQ(button.foregroundColor().rgba(),
                  (c.kind == PillKind::danger ? Theme::red() : Theme::secondary()).rgba());
        test::sendEnter(&button, QPointF(4, 4));
        ASSERT_TRUE(test::waitUntil([&] { return button.hoverLevel() >= 1; }));
        EXPECT_NEAR(button.fillColor().alphaF(), base.alphaF() * c.hover, 0.01);
    }
    // A disabled icon button fades to 0.4, a little more than a disabled pill's 0.45. A press on
    // it must leave the scale at 1.0.
    IconButton disabled(Codicon::add, QStringLiteral("Add"), PillKind::ghost, 24);
    disabled.setEnabled(false);
    EXPECT_DOUBLE_EQ(disabled.opacity(), 0.4);
    disabled.show();
    QTest::mousePress(&disabled, Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_TRUE(test::waitUntilAtRest(&disabled));  // a press that had begun has ended
    EXPECT_DOUBLE_EQ(disabled.scale(), 1.0);
    QTest::mouseRelease(&disabled, Qt::LeftButton, {}, QPoint(12, 12));
}

TEST(ButtonRenderings, EveryKindSizeAndState) {
    // Per kind: the regular and compact pills (resting, hovered, disabled), then the circles likewise.
    std::vector<PillButton*> pills;
    std::vector<IconButton*> circles;
    // renderBothAppearances builds a sheet with the first lambda and checks the picture with the
    // second. The pointer vectors are cleared at the start of each build, so the checks only see
    // the widgets of the sheet being rendered.
    test::renderBothAppearances(
        QStringLiteral("buttons"),
        [&] {
            pills.clear();
            circles.clear();
            auto* sheet = new QWidget;
            auto* grid = new QGridLayout(sheet);
            int row = 0;
            for (PillKind kind : allKinds) {
                int column = 0;
                for (bool compact : {false, true}) {
                    // Three states for each size: 0 resting, 1 hovered, 2 disabled. This order is
                    // relied on below, where each index with i % 3 == 1 is compared with its
                    // resting neighbour i − 1.
                    for (int state = 0; state < 3; ++state) {
                        const QString title =
                            QString::fromLatin1(kindName(kind)) + (state == 1   ? QStringLiteral(" hover")
                                                                   : state == 2 ? QStringLiteral(" off")
                                                                                : QString());
                        auto* pill = new PillButton(title, Codicon::check, kind, compact);
                        if (state == 1) test::sendEnter(pill, QPointF(4, 4));
                        if (state == 2) pill->setEnabled(false);
                        grid->addWidget(pill, row, column++);
                        pills.push_back(pill);
                    }
                }
                // The circles follow the pills in the same row, in the same three states.
                for (int state = 0; state < 3; ++state) {
                    auto* circle = new IconButton(Codicon::eye, QStringLiteral("Show"), kind, 28);
                    if (state == 1) test::sendEnter(circle, QPointF(4, 4));
                    if (state == 2) circle->setEnabled(false);
                    grid->addWidget(circle, row, column++);
                    circles.push_back(circle);
                }
                ++row;
            }
            // The hovered ones fully hovered.
            EXPECT_TRUE(test::waitUntilAtRest(sheet));
            return sheet;
        },
        [&](QWidget* sheet, const QImage& picture, const QRect& area, bool) {
            // Crops a widget's pixels out of the picture: its position on the sheet, shifted by
            // where the sheet lands within the picture.
            const auto shown = [&](QWidget* w) {
                return picture.copy(QRect(w->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), w->size()));
            };
            for (size_t i = 0; i < pills.size(); ++i) {
                PillButton* pill = pills[i];
                SCOPED_TRACE(pill->title().toStdString());
                EXPECT_EQ(pill->height(), pill->isCompact() ? 24 : 30);
                // The title fits between the glyph and the padding.
                const double room =
                    pill->width() - 2 * pill->horizontalPadding() - pill->glyphSize() - PillButton::spacing;
                EXPECT_GE(room, QFontMetricsF(pill->labelFont()).horizontalAdvance(pill->title()));
                // The title shows on the pill's fill; fainter on a faded, disabled pill.
                const QImage image = shown(pill);
                // The fill is sampled halfway into the left padding, where neither glyph nor title
                // is drawn, at mid-height.
                const QColor fill = image.pixelColor(pill->horizontalPadding() / 2, pill->height() / 2);
                // Contrast is searched between the paddings, 4 pixels in from top and bottom. The
                // disabled threshold is lower because the whole pill is drawn faded.
                const double contrast = test::strongestContrast(
                    image, image.rect().adjusted(pill->horizontalPadding(), 4, -pill->horizontalPadding(), -4), fill);
                EXPECT_GE(contrast, pill->isEnabled() ? 2.0 : 1.3);
                if (i % 3 == 1) {
                    EXPECT_NE(image, shown(pills[i - 1])) << "hover changes the look";
                }
            }
            for (size_t i = 0; i < circles.size(); ++i) {
                EXPECT_EQ(circles[i]->size(), QSize(28, 28));
                // Each circle must paint something, and its hovered look must differ from its
                // resting one.
                EXPECT_TRUE(test::showsSomething(shown(circles[i])));
                if (i % 3 == 1) {
                    EXPECT_NE(shown(circles[i]), shown(circles[i - 1])) << "hover changes the look";
                }
            }
        });
}
