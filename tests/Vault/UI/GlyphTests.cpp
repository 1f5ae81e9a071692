/*
 * Tests the brand glyphs' names, timing curves and drawing. drawGlyph renders a glyph in black on
 * a transparent 96-pixel square, so the alpha channel alone shows the ink. largestDifference and
 * inkedPixels compare or count that alpha. Progress 0 is taken as the rest picture, against which
 * other progress values are measured. A final test builds a sheet of every glyph at seven progress
 * values and checks each cell in both appearances.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <set>

#include "AppTest.h"
#include "UI/DrovaneGlyphs/DrovaneGlyph.h"
#include "UI/DrovaneGlyphs/DrovaneGlyphView.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

// Thresholds scale with this: side * side / 20 is 460 inked pixels, and 2 * side is 192.
constexpr int side = 96;

QImage drawGlyph(DrovaneGlyph glyph, double p) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrovaneGlyphs::draw(painter, glyph, side, p, Qt::black);
    painter.end();
    return image;
}

// The largest difference of any alpha value between two pictures.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    return largest;
}

// Any nonzero alpha counts, antialiased fringes included.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

std::string nameOf(DrovaneGlyph glyph) { return std::string(DrovaneGlyphs::rawValue(glyph)); }

}  // namespace

// Checks that every glyph survives a round trip through its raw value. Lookup is exact, so a
// capitalised name or an empty one finds no glyph.
TEST(DrovaneGlyph, RawValuesAreExact) {
    const auto& all = DrovaneGlyphs::allCases();
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all.front(), DrovaneGlyph::overview);
    EXPECT_EQ(all.back(), DrovaneGlyph::server);
    for (DrovaneGlyph glyph : all) EXPECT_EQ(DrovaneGlyphs::fromRawValue(DrovaneGlyphs::rawValue(glyph)), glyph);
    EXPECT_EQ(DrovaneGlyphs::fromRawValue("lock"), DrovaneGlyph::lock);
    EXPECT_EQ(DrovaneGlyphs::fromRawValue("Lock"), std::nullopt);
    EXPECT_EQ(DrovaneGlyphs::fromRawValue(""), std::nullopt);
}

// The expected humps fit sin(πu) inside [0, 1] and zero outside it. The eases fit 3p² − 2p³
// clamped to [0, 1]: at p = 0.25 that gives 0.1875 − 0.03125 = 0.15625.
TEST(DrovaneGlyph, TimingTerms) {
    const struct {
        double u, hump;
    } humps[] = {{-1, 0}, {0, 0}, {0.5, 1}, {1, 0}, {2, 0}, {0.25, std::sin(3.14159265358979 / 4)}};
    for (const auto& c : humps) EXPECT_NEAR(DrovaneGlyphs::hump(c.u), c.hump, 1e-12) << c.u;
    EXPECT_DOUBLE_EQ(DrovaneGlyphs::window(0.5, 0.1, 0.8), 0.5);
    const struct { double p, ease; } eases[] = {{-1, 0}, {0, 0}, {0.5, 0.5}, {1, 1}, {3, 1}, {0.25, 0.15625}};
    for (const auto& c : eases) EXPECT_DOUBLE_EQ(DrovaneGlyphs::ease(c.p), c.ease) << c.p;
}

// The picture at progress 1 must match rest within 3 alpha levels, while halfway through it must
// differ by more than 32.
TEST(DrovaneGlyph, EveryGlyphEndsOnItsRestPictureAndMovesInBetween) {
    for (DrovaneGlyph glyph : DrovaneGlyphs::allCases()) {
        SCOPED_TRACE(nameOf(glyph));
        const QImage rest = drawGlyph(glyph, 0);
        EXPECT_GT(inkedPixels(rest), side * side / 20) << "draws something";
        EXPECT_LE(largestDifference(rest, drawGlyph(glyph, 1)), 3);
        EXPECT_GT(largestDifference(rest, drawGlyph(glyph, 0.5)), 32) << "animates";
    }
}

TEST(DrovaneGlyph, ProgressOutsideTheRangeDrawsRestExceptTheBlinkers) {
    for (DrovaneGlyph glyph : DrovaneGlyphs::allCases()) {
        SCOPED_TRACE(nameOf(glyph));
        const QImage rest = drawGlyph(glyph, 0);
        // Only server and sshKey are expected to change outside [0, 1]; every other glyph must
        // draw its rest picture there.
        const bool blinks = glyph == DrovaneGlyph::server || glyph == DrovaneGlyph::sshKey;
        for (double p : {-0.5, 1.5}) {
            const int difference = largestDifference(rest, drawGlyph(glyph, p));
            if (blinks) {
                EXPECT_GT(difference, 16) << p;
            } else {
                EXPECT_LE(difference, 3) << p;
            }
        }
    }
}

TEST(DrovaneGlyph, FlattenedKeyIsNotDrawn) {
    // Find the moment the key's vertical scale, cos(2 pi e), passes zero.
    double low = 0, high = 0.5;
    // The search keeps cos > 0 at low and ≤ 0 at high. Starting from ease 0, where the cosine is
    // 1, and ease 0.5, where it is −1, 80 halvings narrow the interval far below double precision,
    // landing where ease(p) = 0.25. There the key must ink fewer than 192 pixels.
    for (int i = 0; i < 80; ++i) {
        const double mid = (low + high) / 2;
        (std::cos(2 * 3.14159265358979323846 * DrovaneGlyphs::ease(mid)) > 0 ? low : high) = mid;
    }
    const double p = (low + high) / 2;
    EXPECT_LT(inkedPixels(drawGlyph(DrovaneGlyph::apiKey, p)), 2 * side);
}

TEST(DrovaneGlyphView, IsSquareAndUsesItsColour) {
    DrovaneGlyphView view(DrovaneGlyph::lock, 30, 0);
    EXPECT_EQ(view.size(), QSize(30, 30));
    view.setColor(QColor(255, 0, 0));
    // Success needs at least one pixel exactly red, so antialiased edges alone would not pass.
    const QImage image = test::paintTransparent(&view);
    bool red = false;
    for (int y = 0; y < 30 && !red; ++y)
        for (int x = 0; x < 30 && !red; ++x) red = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

// The sheet's row 0 holds the progress headings in columns 1–7, and column 0 holds each glyph's
// name. The check maps each view into the picture by adding area's top-left, since area is where
// the sheet lies in the picture.
TEST(GlyphRenderings, SheetOfAllGlyphsAtSeveralProgressValues) {
    test::renderBothAppearances(
        QStringLiteral("brand-glyphs"),
        [] {
            auto* sheet = new QWidget;
            auto* grid = new QGridLayout(sheet);
            grid->setSpacing(10);
            const double progress[] = {0, 0.2, 0.4, 0.5, 0.6, 0.8, 1};
            for (int c = 0; c < 7; ++c) {
                auto* label = new QLabel(QStringLiteral("p=%1").arg(progress[c]));
                label->setFont(Theme::caption());
                grid->addWidget(label, 0, c + 1, Qt::AlignHCenter);
            }
            // Glyph rows start at 1, below the headings.
            int row = 1;
            for (DrovaneGlyph glyph : DrovaneGlyphs::allCases()) {
                auto* name = new QLabel(QString::fromStdString(nameOf(glyph)));
                name->setFont(Theme::caption());
                grid->addWidget(name, row, 0);
                for (int c = 0; c < 7; ++c) grid->addWidget(new DrovaneGlyphView(glyph, 32, progress[c]), row, c + 1);
                ++row;
            }
            return sheet;
        },
        [](QWidget* sheet, const QImage& picture, const QRect& area, bool) {
            test::expectEveryLabelShowsItsText(sheet);
            const auto views = sheet->findChildren<DrovaneGlyphView*>();
            // 13 glyphs times 7 progress values gives 91 views.
            EXPECT_EQ(views.size(), 13 * 7);
            for (DrovaneGlyphView* view : views) {
                // Every cell shows its glyph in the text colour.
                const QRect cell(view->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), view->size());
                EXPECT_EQ(view->size(), QSize(32, 32));
                EXPECT_GT(test::strongestContrast(picture, cell, Theme::canvas()), 4) << nameOf(view->glyph());
            }
        });
}
