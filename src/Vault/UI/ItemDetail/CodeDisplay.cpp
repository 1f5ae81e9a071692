/*
 * Pure rules that the countdown ring and the code row call: how the digits are grouped, how much
 * of the circle the arc covers and which colour it takes.
 */
#include "UI/ItemDetail/CodeDisplay.h"

#include <algorithm>

namespace drovane::ItemDetailRules {

QString groupedCode(const QString& code) {
    if (code.size() != 6) return code;
    return code.left(3) + QLatin1Char(' ') + code.right(3);
}

RingTone ringTone(int64_t secondsRemaining) { return secondsRemaining <= 5 ? RingTone::warning : RingTone::normal; }

double ringFraction(int64_t secondsRemaining, int64_t period) {
    if (period < 1) return 0;
    // Example: 12 seconds left of 30 gives 0.4. A negative remaining clamps to 0, and more than a
    // period clamps to 1.
    return std::clamp(double(secondsRemaining) / double(period), 0.0, 1.0);
}

QColor ringBlue() { return QColor::fromRgbF(0.2f, 0.47f, 0.96f); }

}  // namespace drovane::ItemDetailRules
