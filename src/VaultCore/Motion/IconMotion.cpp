/*
 * Maps icon names to motions through a lookup table and computes each pose in closed form from the
 * clamped progress. pose derives three shared curves from t: a single hump, a smoothstep and a
 * linear decay. Each motion then sets only its own IconPose fields on top of the rest pose. Every
 * case is built from terms that vanish, or return to their rest value, at both ends.
 */
#include "Motion/IconMotion.h"

#include <cmath>
#include <utility>

namespace drovane {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

IconMotion IconMotion::forIcon(std::string_view iconName) {
    // The lookup is a linear scan in which the first matching name wins. Several names share a
    // motion, and any name not listed, including a different letter case, falls through to pop.
    static constexpr std::pair<std::string_view, Value> table[] = {
        {"dashboard", sweep}, {"inbox", drop},    {"bookmark", drop}, {"starFull", spinStar}, {"star", spinStar},
        {"history", rewind},  {"account", nod},   {"key", turnKey},   {"database", stack},    {"server", stack},
        {"layers", stack},    {"link", stretch},  {"note", fold},     {"terminal", blink},    {"folder", openLid},
        {"heart", heartbeat}, {"rocket", launch}, {"flame", flicker}, {"lightbulb", flash},   {"cloud", float_},
        {"globe", spinGlobe}, {"coffee", tilt},   {"mail", tilt},     {"home", hop},          {"briefcase", hop},
        {"gift", hop},
    };
    for (const auto& [name, motion] : table)
        if (name == iconName) return motion;
    return pop;
}

IconPose IconMotion::pose(double progress) const {
    // Written as !(progress > 0) so that NaN, like any negative value, becomes 0; for example, 1.4
    // becomes 1.
    const double t = !(progress > 0) ? 0.0 : progress > 1 ? 1.0 : progress;
    const double s = std::sin(pi * t);     // one hump: 0 → 1 → 0
    // Example: t = 0.25 gives 0.0625 × 2.5 = 0.15625; t = 0.5 gives 0.5.
    const double e = t * t * (3 - 2 * t);  // smoothstep easing 0 → 1
    const double d = 1 - t;                // linear decay that damps oscillations

    // Fields a case leaves alone stay at their rest values.
    IconPose p = IconPose::rest;
    switch (value_) {
        case pop:
            // The scale peaks at 1.3 at t = 0.5.
            p.sx = p.sy = 1 + 0.3 * s;
            break;
        case spinStar:
            p.sx = p.sy = 1 + 0.3 * s;
            p.rotation = 360 * e;
            break;
        case heartbeat:
            // Two beats that shrink as the decay grows: at t = 0.25 the scale is 1 + 0.25 × 0.75 =
            // 1.1875, and at t = 0.75 it is 1.0625.
            p.sx = p.sy = 1 + 0.25 * d * std::abs(std::sin(2 * pi * t));
            break;
        case rewind:
            p.rotation = -360 * e;
            break;
        case sweep:
            // One and a half damped swings: the first peak, at t = 1/6, is 40 × 5/6 ≈ 33°.
            p.rotation = 40 * d * std::sin(3 * pi * t);
            break;
        case drop:
            // At t = 0.5 the icon is squashed to 0.88 high and moved 3 eighteenths down.
            p.sy = 1 - 0.12 * s;
            p.dy = 3 * s;
            break;
        case turnKey:
            p.rotation = 55 * s;
            break;
        case stack: {
            const double w = d * std::sin(3 * pi * t);
            // Opposite signs make the icon narrower as it grows taller, and the reverse.
            p.sx = 1 - 0.1 * w;
            p.sy = 1 + 0.18 * w;
            break;
        }
        case stretch: {
            const double w = d * std::sin(2 * pi * t);
            p.sx = 1 + 0.3 * w;
            p.sy = 1 - 0.12 * w;
            break;
        }
        case fold:
            p.rotation = -10 * d * std::sin(2.5 * pi * t);
            p.dy = -1.5 * s;
            break;
        case blink:
            // Opacity dips to 0.25 where cos(3πt) is 0 (t = 1/6, 1/2, 5/6), giving three blinks,
            // and is 1 at both ends.
            p.opacity = 0.25 + 0.75 * std::abs(std::cos(3 * pi * t));
            p.dx = 1.5 * s;
            break;
        case openLid:
            p.sy = 1 + 0.15 * s;
            p.rotation = -6 * s;
            break;
        case hop:
            // A negative dy moves the icon up; it peaks at 5 eighteenths at t = 0.5.
            p.dy = -5 * s;
            break;
        case launch:
            p.dx = 3 * s;
            p.dy = -4 * s;
            break;
        case flicker: {
            const double w = d * std::sin(6 * pi * t);
            p.sx = 1 - 0.08 * w;
            p.sy = 1 + 0.15 * w;
            // The rotation runs faster than the scaling wobble, and both die out with d.
            p.rotation = 4 * d * std::sin(8 * pi * t);
            break;
        }
        case flash:
            p.opacity = 0.35 + 0.65 * std::abs(std::cos(3 * pi * t));
            break;
        case float_:
            // One undamped full sine: 3 up at t = 0.25, 3 down at t = 0.75, and back to 0 at the
            // end.
            p.dy = -3 * std::sin(2 * pi * t);
            break;
        case spinGlobe:
            p.rotation = 360 * e;
            break;
        case tilt:
            p.rotation = 14 * s;
            break;
        case nod:
            // The damped rotation and the single dip combine to rock the icon while lowering it by
            // up to 1.5 eighteenths.
            p.rotation = 10 * d * std::sin(2 * pi * t);
            p.dy = 1.5 * s;
            break;
    }
    return p;
}

}  // namespace drovane
