#pragma once
// The welcome splash's artwork: a leather bag in the shape of an application icon (body, handle, flap, stitching, a
// clasp with a keyhole) on a dark ground, with the application's name and tagline, drawn for one moment of the
// sequence (SplashCurves). At the end of the sequence the view has zoomed into the keyhole and a keyhole-shaped hole,
// grown past the frame, lets whatever lies beneath show through.
//
// Two design spaces of 1024 × 1024 units: icon space, where the body is the rounded square (100, 100)–(924, 924),
// and art space, the bag's parts, mapped onto the body by icon = 100 + 0.8046875 × art. Shapes are made once and
// kept; reading them is thread-safe. draw() paints on the caller's painter and has no other effect.

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

namespace drovane::SplashArt {

// Colours (sRGB).
inline constexpr QColor leatherTop{247, 194, 122};
inline constexpr QColor leatherBottom{217, 130, 44};
inline constexpr QColor flapTop{233, 153, 63};
inline constexpr QColor flapBottom{181, 96, 27};
inline constexpr QColor handleColor{142, 72, 18};
inline constexpr QColor handleHighlight{184, 104, 31};
inline constexpr QColor claspTop{255, 246, 230};
inline constexpr QColor claspBottom{235, 211, 172};
inline constexpr QColor keyholeColor{58, 34, 15};
inline constexpr QColor stitchColor{255, 241, 218, 230};  // opacity 0.9
inline constexpr QColor ink{20, 13, 7};
inline constexpr QColor inkGlow{50, 35, 26};
inline constexpr QColor cream{246, 231, 207};
inline constexpr QColor glowColor{255, 212, 154};
inline constexpr QColor handleShadow{74, 35, 8};  // under the handle and the flap
inline constexpr QColor claspShadow{58, 28, 5};

// Shapes.
const QPainterPath& body();      // icon space: the rounded square, corner radius 185
const QPainterPath& handle();    // art space, open: stroked
const QPainterPath& flap();      // art space
const QPainterPath& stitches();  // art space: stroked with dashes
const QPainterPath& keyhole();   // art space: circle and slot as one outline
const QPainterPath& clasp();     // art space: the plate that carries the keyhole

// The texts under the bag.
QString wordmark();  // the application's name
QString tagline();

// One frame of `size` points, `time` seconds into the sequence, painted at the painter's origin. Paints nothing
// for an empty size or from the end of the sequence on.
void draw(QPainter& painter, const QSizeF& size, double time);

}  // namespace drovane::SplashArt
