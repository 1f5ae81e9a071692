#include "Main/LayoutSpring.h"

#include <cmath>
#include <numbers>

namespace drovane::LayoutSpring {

double progress(double seconds) {
    if (seconds <= 0) return 0;
    if (seconds >= settleSeconds) return 1;
    // An underdamped spring released at rest one unit from its target.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

}  // namespace drovane::LayoutSpring
