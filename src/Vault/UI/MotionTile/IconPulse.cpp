/*
 * Caches the reduced-motion answer until the next value change clears it.
 */
#include "UI/MotionTile/IconPulse.h"

#include "Platform/ReducedMotion.h"

namespace drovane {

bool IconPulse::motionReduced() const {
    if (!motionReduced_) motionReduced_ = ReducedMotion::isEnabled();
    return *motionReduced_;
}

}  // namespace drovane
