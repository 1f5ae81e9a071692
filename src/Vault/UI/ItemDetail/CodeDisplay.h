#pragma once
// How the one-time-code row shows a code and its countdown: the grouping of the digits and the ring's share and
// colour. Pure functions.

#include <QColor>
#include <QString>
#include <cstdint>

namespace drovane::ItemDetailRules {

// A code of exactly six characters as "123 456"; any other length unchanged. The clipboard always gets the code
// without the blank.
QString groupedCode(const QString& code);

// The ring turns to a warning for the last five seconds of a period.
enum class RingTone { normal, warning };
RingTone ringTone(int64_t secondsRemaining);
// The share of the circle the arc covers: remaining / period, within 0 and 1 (0 for a period below 1).
double ringFraction(int64_t secondsRemaining, int64_t period);
// The arc's colour outside the warning (sRGB 0.2, 0.47, 0.96); the warning is the theme's orange.
QColor ringBlue();

}  // namespace drovane::ItemDetailRules
