// The welcome splash: its curves and placement at sample times, what a frame shows, and its timing on virtual time.

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "AppTest.h"
#include "UI/Welcome/SplashArt.h"
#include "UI/Welcome/SplashCurves.h"
#include "UI/Welcome/WelcomeSplash.h"
#include "VirtualScheduler.h"

using namespace drovane;

namespace {

// One frame on a transparent picture.
QImage frame(QSize size, double time) {
    // The image starts fully transparent, so anything the art does not paint keeps alpha 0.
    // Painting happens in premultiplied format; the conversion back to ARGB32 gives straight,
    // unpremultiplied colours for the pixel checks.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SplashArt::draw(painter, size, time);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Checks every pixel, not a sample. A single pixel with nonzero alpha fails the check.
bool fullyTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

// Alpha is compared with the same tolerance as the colour channels, so a faint pixel of the right
// hue does not pass.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace

TEST(SplashCurves, PlacementOfAWindowSizedFrame) {
    // For 1040×680, the centre and zoom values follow from the size. `centreX` is 1040 / 2 = 520.
    // At 3.3 s, the keyhole reaches (520, 340), the middle of the frame. Its diameter is 1.25 ×
    // hypot(1040, 680) = 1.25 × 1242.58 ≈ 1553.2, which is enough to cover the corners.
    const SplashCurves atOne = SplashCurves::at(1040, 680, 1);
    EXPECT_DOUBLE_EQ(atOne.iconSize, 244.8);
    EXPECT_DOUBLE_EQ(atOne.unit, 0.2390625);
    EXPECT_DOUBLE_EQ(atOne.centreX, 520);
    EXPECT_NEAR(atOne.centreY, 322.864, 1e-9);
    EXPECT_DOUBLE_EQ(atOne.scale, 1);
    EXPECT_DOUBLE_EQ(atOne.keyholeX, 520);
    EXPECT_NEAR(atOne.keyholeY, 368.07, 0.005);
    EXPECT_NEAR(atOne.keyholeDiameter(), 7.31, 0.005);

    // At the end of the zoom the keyhole sits in the middle, its circle 1.25 times the diagonal.
    const SplashCurves zoomed = SplashCurves::at(1040, 680, 3.3);
    EXPECT_NEAR(zoomed.keyholeX, 520, 1e-9);
    EXPECT_NEAR(zoomed.keyholeY, 340, 1e-9);
    EXPECT_NEAR(zoomed.keyholeDiameter(), 1.25 * std::hypot(1040, 680), 1e-6);
    EXPECT_NEAR(zoomed.keyholeDiameter(), 1553.2, 0.1);

    // Half-way through the eased zoom, half-way there.
    const SplashCurves half = SplashCurves::at(1040, 680, 2.5);
    EXPECT_DOUBLE_EQ(half.zoom, 0.5);
    // At 2.5 s the zoom is 0.5. `keyholeY` is then midway between its resting 368.07 and the
    // centre 340, about 354.04.
    EXPECT_NEAR(half.keyholeY, (368.0711 + 340) / 2, 0.001);

    // At the start the bag is transparent and at 88%.
    const SplashCurves first = SplashCurves::at(1040, 680, 0);
    EXPECT_DOUBLE_EQ(first.popIn, 0);
    EXPECT_DOUBLE_EQ(first.scale, 0.88);

    // The shorter side sets the bag's size.
    EXPECT_DOUBLE_EQ(SplashCurves::at(2000, 500, 1).iconSize, SplashCurves::at(500, 1400, 1).iconSize);
    EXPECT_DOUBLE_EQ(SplashCurves::at(2000, 500, 1).zoomScale, SplashCurves::at(500, 1400, 1).zoomScale);
}

TEST(SplashCurves, TimeCurvesAtSampleTimes) {
    const struct {
        const char* name;
        double time;
        // A pointer to a `double` member of SplashCurves lets one table sample several different
        // curves. The `.*` in the loop reads the chosen field.
        double SplashCurves::*curve;
        double expected;
    } samples[] = {
        {"pop-in half-way", 0.4, &SplashCurves::popIn, 0.875},
        {"pop-in done", 0.8, &SplashCurves::popIn, 1},
        {"handle before lifting", 0.25, &SplashCurves::handleLift, 0},
        {"handle at the top", 0.625, &SplashCurves::handleLift, -30},
        {"handle settled", 1.0, &SplashCurves::handleLift, 0},
        {"handle stays", 2.0, &SplashCurves::handleLift, 0},
        {"no text yet", 0.85, &SplashCurves::textIn, 0},
        {"text half in", 1.15, &SplashCurves::textIn, 0.875},
        {"text half out", 1.775, &SplashCurves::textOut, 0.5},
        {"glow rising", 1.3, &SplashCurves::glow, 0.25},
        {"glow full", 1.6, &SplashCurves::glow, 0.5},
        {"glow gone", 3.0, &SplashCurves::glow, 0},
        {"ring starts", 1.08, &SplashCurves::ring, 0},
        {"ring half-way", 1.48, &SplashCurves::ring, 0.5},
        {"clasp at rest", 1.05, &SplashCurves::claspPulse, 1},
        {"clasp pressed", 1.2, &SplashCurves::claspPulse, 0.97074},
        {"clasp back", 1.55, &SplashCurves::claspPulse, 1},
        {"no zoom yet", 1.7, &SplashCurves::zoom, 0},
        {"hole half cut", 1.78, &SplashCurves::hole, 0.5},
        {"hole cut", 1.86, &SplashCurves::hole, 1},
        {"shadows full", 1.7, &SplashCurves::shadowFade, 1},
        // z = 0.15 where smooth(q) = 0.15, q = 0.2444...
        {"shadows half", 1.7 + 1.6 * 0.2444023544509223, &SplashCurves::shadowFade, 0.5},
        {"zoom done", 3.3, &SplashCurves::zoom, 1},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        // All curves share a tolerance of 1e-4, which is loose enough for the eased values given
        // to five places.
        EXPECT_NEAR(SplashCurves::at(1040, 680, sample.time).*sample.curve, sample.expected, 1e-4);
    }
    // The ring counts as shown once it has started, not at 1.08 s where its progress is still 0,
    // and no longer at 1.9 s.
    EXPECT_TRUE(SplashCurves::at(100, 100, 1.2).showsRing());
    EXPECT_FALSE(SplashCurves::at(100, 100, 1.08).showsRing());
    EXPECT_FALSE(SplashCurves::at(100, 100, 1.9).showsRing());
    // The finish boundary is inclusive: 3.49 s is still running, and 3.5 s is finished.
    EXPECT_FALSE(SplashCurves::at(100, 100, 3.49).isFinished());
    EXPECT_TRUE(SplashCurves::at(100, 100, 3.5).isFinished());
    EXPECT_EQ(SplashCurves::at(0, 0, 1).zoomScale, 0) << "an empty frame has nothing to zoom";
}

TEST(SplashArt, FramesShowTheGroundTheBagAndTheHole) {
    const QSize size(1040, 680);
    // At the start: only the dark ground.
    const QImage start = frame(size, 0);
    // Every 7th pixel in both directions is checked. At time 0, pop-in is 0, so the bag is
    // invisible and only the ground shows. A red value at most one above `inkGlow`'s allows for
    // rounding.
    for (int y = 0; y < size.height(); y += 7)
        for (int x = 0; x < size.width(); x += 7)
            ASSERT_LE(qRed(start.pixel(x, y)), SplashArt::inkGlow.red() + 1) << x << "," << y;
    // The top-left corner is fully opaque, so the ground covers the whole frame.
    EXPECT_EQ(qAlpha(start.pixel(0, 0)), 255);

    // At 1 s: the keyhole on the clasp, leather above the flap, cream text under the bag.
    const SplashCurves c = SplashCurves::at(1040, 680, 1.2);
    // Curves and frame use the same time, so the coordinates taken from `c` point at what was
    // actually drawn.
    const QImage shown = frame(size, 1.2);
    EXPECT_TRUE(near(shown.pixelColor(int(c.keyholeX), int(c.keyholeY)), SplashArt::keyholeColor, 40))
        << "keyhole " << shown.pixelColor(int(c.keyholeX), int(c.keyholeY)).name().toStdString();
    // The sample point is offset from the bag's centre in fractions of `iconSize`, so it stays on
    // the leather at any frame size.
    const QColor leather = shown.pixelColor(int(c.centreX + 0.35 * c.iconSize), int(c.centreY - 0.3 * c.iconSize));
    EXPECT_GT(leather.red(), 200);
    EXPECT_LT(leather.blue(), 160);
    int creamPixels = 0;
    // Pixels with red above 180 are counted in a band 15 px either side of `textY`, across x
    // 400–639, a 240-px strip around the middle of the 1040-px width.
    for (int y = int(c.textY()) - 15; y <= int(c.textY()) + 15; ++y)
        for (int x = 400; x < 640; ++x)
            if (shown.pixelColor(x, y).red() > 180) ++creamPixels;
    EXPECT_GT(creamPixels, 100) << "the name shows";

    // Once the zoom is under way the keyhole is a hole (only the glow, drawn over it, shows there while it lasts);
    // the corners stay dark.
    for (double time : {2.0, 2.9}) {
        SCOPED_TRACE(time);
        const QImage opening = frame(size, time);
        const SplashCurves o = SplashCurves::at(1040, 680, time);
        // The hole is cut to transparency, so the only alpha left at the keyhole is the glow drawn
        // over it: 255 × glow, within 4.
        EXPECT_NEAR(qAlpha(opening.pixel(int(o.keyholeX), int(o.keyholeY))), 255 * o.glow, 4);
        // Pixel (2, 2) stays opaque, so the ground still covers the corners while the hole opens.
        EXPECT_EQ(qAlpha(opening.pixel(2, 2)), 255);
    }

    // From the end of the zoom on, nothing at all.
    EXPECT_TRUE(fullyTransparent(frame(size, 3.3)));
    EXPECT_TRUE(fullyTransparent(frame(size, 3.5)));
    EXPECT_TRUE(fullyTransparent(frame(size, 10)));
}

TEST(WelcomeSplash, TapsAt1_12AndEndsOnceAt3_5) {
    test::VirtualScheduler time;
    int finished = 0, taps = 0;
    // The start time is the scheduler's current continuous time, so elapsed counts from
    // construction.
    WelcomeSplash splash(time, time.now(ClockKind::continuous), [&] { ++finished; });
    splash.setHapticFeedback([&] { ++taps; });
    EXPECT_EQ(splash.accessibleName(), QStringLiteral("Welcome to Drovane. Click to skip."));
    // The steps land just either side of each event: 1.11 then 1.12 for the tap, and 1.11 + 0.01 +
    // 2.37 = 3.49 then 3.5 for the finish.
    time.advance(1.11);
    EXPECT_EQ(taps, 0);
    EXPECT_NEAR(splash.elapsed(), 1.11, 1e-9);
    time.advance(0.01);
    EXPECT_EQ(taps, 1);
    time.advance(2.37);
    EXPECT_EQ(finished, 0);
    time.advance(0.01);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(splash.isFinished());
    // No work is left queued on the scheduler once the splash has finished.
    EXPECT_EQ(time.pendingCount(), 0u) << "no frames after the end";
    // Running the clock 5 s further proves that neither callback fires a second time.
    time.advance(5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(taps, 1);
}

TEST(WelcomeSplash, AClickOrEscapeEndsItAtOnceAndForGood) {
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "Escape");
        test::VirtualScheduler time;
        int finished = 0, taps = 0;
        WelcomeSplash splash(time, time.now(ClockKind::continuous), [&] { ++finished; });
        splash.setHapticFeedback([&] { ++taps; });
        // The resize puts (390, 10), near the top-right corner, inside the widget. A click
        // anywhere, not just at the centre, ends the splash.
        splash.resize(400, 300);
        // Skipping at 0.5 s happens before the 1.12 s tap, so `taps` staying 0 shows the haptic is
        // never played once the splash has ended.
        time.advance(0.5);
        if (click)
            QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(390, 10));
        else
            QTest::keyClick(&splash, Qt::Key_Escape);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(time.pendingCount(), 0u);
        time.advance(5);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(taps, 0);
    }
}

TEST(WelcomeSplash, FramesFollowTheClockAboutSixtyTimesASecond) {
    test::VirtualScheduler time;
    // The start is set 0.25 s in the past, so the first elapsed value is already past 0.25. The
    // empty callback means nothing is notified on finish.
    WelcomeSplash splash(time, time.now(ClockKind::continuous) - 0.25, {});
    std::vector<double> frames;
    QObject::connect(&splash, &WelcomeSplash::frameRequested, [&](double elapsed) { frames.push_back(elapsed); });
    time.advance(1);
    // One second at about 60 frames a second gives 60. The range 59–61 allows for where the frame
    // boundaries fall.
    ASSERT_GE(frames.size(), 59u);
    ASSERT_LE(frames.size(), 61u);
    // The first frame comes one interval after the clock starts moving, at 0.25 + `frameInterval`.
    EXPECT_NEAR(frames.front(), 0.25 + WelcomeSplash::frameInterval, 1e-6) << "time counts from `start`";
    EXPECT_NEAR(frames.back(), 1.25, WelcomeSplash::frameInterval);
}
