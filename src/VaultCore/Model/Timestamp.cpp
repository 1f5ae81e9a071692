#include "Model/Timestamp.h"

#include <chrono>
#include <cmath>

namespace drovane {

Timestamp millisecondPrecision(Timestamp seconds) { return std::round(seconds * 1000.0) / 1000.0; }

std::optional<int64_t> millisecondsSince1970(Timestamp seconds) {
    double ms = std::round(seconds * 1000.0);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(ms) || ms >= 9223372036854775808.0 || ms < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(ms);
}

Timestamp now() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}

}  // namespace drovane
