#pragma once
// The clock the widgets' animations and grace periods read unless a test gives them another one.

namespace drovane::SteadyClock {

// Seconds on a monotonic clock, counted from the first reading in the process; only differences mean anything.
double seconds();

}  // namespace drovane::SteadyClock
