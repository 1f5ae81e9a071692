#pragma once
// Timestamps are seconds since 1970-01-01 UTC as a double (negative before it).

#include <cstdint>
#include <functional>
#include <optional>

namespace drovane {

using Timestamp = double;

// round(seconds × 1000) / 1000, halves away from zero.
Timestamp millisecondPrecision(Timestamp seconds);
// Whole milliseconds, halves away from zero; nullopt when not finite or outside signed 64 bits.
std::optional<int64_t> millisecondsSince1970(Timestamp seconds);
// The current time, rounded to whole milliseconds.
Timestamp now();
// Where a vault and its sync read the current time: `now` in the program; a test may hand in a clock of its own so
// that what it stamps replays exactly.
using WallClock = std::function<Timestamp()>;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12; a day past the end of its month runs on into
// the next), and the date of such a day count.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

}  // namespace drovane
