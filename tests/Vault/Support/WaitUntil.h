#pragma once
// Turning the Qt event loop in a test until something has happened.

#include <functional>

namespace drovane::test {

// Processes events until `done` is true or `milliseconds` have passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000);

}  // namespace drovane::test
