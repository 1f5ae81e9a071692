/*
 * The start width is latched once travel reaches the threshold, and start plus horizontal travel
 * is then clamped. Vertical travel only counts toward the threshold.
 */
#include "Main/SplitDrag.h"

#include <algorithm>
#include <cmath>

namespace drovane {

std::optional<double> SplitDrag::move(double dx, double dy, double currentWidth, Range range) {
    if (!startWidth_) {
        if (std::hypot(dx, dy) < minimumDistance) return std::nullopt;
        startWidth_ = currentWidth;
    }
    return std::min(range.upper, std::max(range.lower, *startWidth_ + dx));
}

}  // namespace drovane
