/*
 * Computes every value of one frame in a single pass. Time curves come first, each clamped to [0,
 * 1] and shaped by smooth or easeOut. Placement follows from the frame size, with the keyhole
 * point and zoomScale moving by the eased zoom from the icon at rest to a keyhole grown past the
 * frame.
 */
#include "UI/Welcome/SplashCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drovane {

double SplashCurves::clamp(double x) { return std::clamp(x, 0.0, 1.0); }

double SplashCurves::smooth(double x) { return x * x * (3 - 2 * x); }

double SplashCurves::easeOut(double x) { return 1 - std::pow(1 - x, 3); }

SplashCurves SplashCurves::at(double width, double height, double time) {
    using std::numbers::pi;
    const double t = time;
    SplashCurves c;
    c.width = width;
    c.height = height;
    c.time = t;

    c.popIn = easeOut(clamp(t / 0.8));
    c.zoomBase = clamp((t - zoomStart) / zoomDuration);
    c.zoom = smooth(c.zoomBase);
    c.hole = smooth(clamp(c.zoomBase / 0.1));
    c.textIn = easeOut(clamp((t - 0.85) / 0.6));
    c.textOut = smooth(clamp((t - 1.6) / 0.35));
    c.shadowFade = 1 - smooth(clamp(c.zoom / 0.3));
    c.glow = smooth(clamp((t - 1.0) / 0.6)) * 0.5 * (1 - smooth(clamp((c.zoom - 0.15) / 0.55)));
    // Left unclamped on purpose: it is below 0 before 1.08 s and above 1 after 1.88 s, and
    // showsRing reads both as no ring.
    c.ring = (t - 1.08) / 0.8;
    const double lift = (t - 0.25) / 0.75;
    // Follows half a sine: from 0.25 to 1 s the handle rises to 30 art units at 0.625 s and comes
    // back down; before 0.25 s it rests.
    c.handleLift = lift >= 0 ? -30 * std::sin(pi * std::min(lift, 1.0)) : 0;
    const double press = clamp(2 * (t - 1.05));
    // Both terms vanish at press 0 and 1, so the clasp is at full size before 1.05 s and from 1.55
    // s on.
    c.claspPulse = 1 - 0.08 * std::sin(pi * std::min(1.6 * press, 1.0)) * (1 - press) +
                   0.04 * std::sin(2 * pi * press) * (1 - press);

    c.iconSize = 0.36 * std::min(width, height);
    c.unit = c.iconSize / 1024;
    c.centreX = width / 2;
    c.centreY = height / 2 - 0.07 * c.iconSize;
    c.scale = 0.88 + 0.12 * c.popIn;
    c.restX = c.centreX;
    c.restY = c.centreY + keyholeDrop * c.unit * c.scale;
    c.keyholeX = c.restX + c.zoom * (width / 2 - c.restX);
    c.keyholeY = c.restY + c.zoom * (height / 2 - c.restY);
    const double restScale = c.unit * c.scale;
    // An empty frame has no keyhole to grow (and the growth's ratio would divide by zero).
    c.zoomScale = restScale <= 0 ? 0
                                 : restScale * std::exp(c.zoom * std::log(1.25 * std::hypot(width, height) /
                                                                          (keyholeIconDiameter * restScale)));
    c.artUnit = artScale * c.zoomScale;
    return c;
}

}  // namespace drovane
