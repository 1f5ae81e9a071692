/*
 * An empty body, so calls to alignment do nothing.
 */
#include "Platform/HapticFeedback.h"

namespace drovane::HapticFeedback {

void alignment() {}

}  // namespace drovane::HapticFeedback
