/*
 * Converts between seconds since 1970 and either whole milliseconds or calendar dates, and reads
 * the system clock.
 */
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
    // duration_cast truncates toward zero, so the sub-millisecond part is dropped rather than
    // rounded.
    return static_cast<double>(ms) / 1000.0;
}

// After H. Hinnant's days_from_civil and civil_from_days.

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // January and February count as months of the previous year, so the year starts in March and a
    // leap day falls at its end; 1970-01-01 traces to 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years, so yearOfEra is never
    // negative.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    // The same rounding down for negative day counts keeps dayOfEra non-negative.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace drovane
