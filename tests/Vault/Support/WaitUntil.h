#pragma once
// Turning the Qt event loop in a test until something has happened.

#include <functional>

namespace drovane::test {

// Processes events until `done` is true or `milliseconds` have passed; true as soon as `done` was, without asking it
// again (its side effects are those of the call that answered). The default bound is what a window, a process or
// the X server may take to answer on a busy two-core computer; the wait ends as soon as the answer is there.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000);

}  // namespace drovane::test
