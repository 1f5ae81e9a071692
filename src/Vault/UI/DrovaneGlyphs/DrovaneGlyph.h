#pragma once
// The thirteen brand glyphs drawn in code. Each is a pure function of the side of the square it fills and an
// animation progress p: p = 0 and p = 1 draw the same resting picture, values between draw the frames of its
// one-shot animation. Everything is drawn in one colour, each element with its own opacity.

#include <QColor>
#include <array>
#include <optional>
#include <string_view>

class QPainter;

namespace drovane {

enum class DrovaneGlyph { overview, allItems, favorites, recent, login, apiKey, database, webhook, note, sshKey, lock, shield, server };

namespace DrovaneGlyphs {

// The glyphs in declaration order.
const std::array<DrovaneGlyph, 13>& allCases();
std::string_view rawValue(DrovaneGlyph glyph);
// Exact, case-sensitive match of a raw value; absent for any other text.
std::optional<DrovaneGlyph> fromRawValue(std::string_view text);

// The animation length of a brand glyph.
inline constexpr double duration = 0.9;

// Draws `glyph` into the square (0, 0, side, side) of the painter's current coordinates in `color` at progress p.
// Leaves the painter's state as it found it.
void draw(QPainter& painter, DrovaneGlyph glyph, double side, double p, const QColor& color);

// The timing terms of the animations.
double window(double p, double start, double length);  // u = (p - a) / L
double hump(double u);                                  // 0 for u <= 0, else sin(pi * min(u, 1))
double ease(double p);                                  // t^2 (3 - 2t) with t = p clamped to [0, 1]

}  // namespace DrovaneGlyphs
}  // namespace drovane
