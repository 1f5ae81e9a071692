#pragma once
// The short tap a trackpad with haptic feedback gives to confirm that something snapped into place. Desktops here
// offer no such feedback, so it does nothing; callers keep the call where the tap belongs.

namespace drovane::HapticFeedback {

void alignment();

}  // namespace drovane::HapticFeedback
