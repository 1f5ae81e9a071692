#pragma once
// Turning the Qt event loop in a test until something has happened.

#include <functional>

class QObject;

namespace drovane::test {

// What a window, a process or the X server may take to answer on a busy two-core computer: the suite's bound for a
// wait, which ends as soon as the answer is there.
inline constexpr int waitBoundMilliseconds = 30000;

// Processes events until `done` is true or `milliseconds` have passed; true as soon as `done` was, without asking it
// again (its side effects are those of the call that answered).
bool waitUntil(const std::function<bool()>& done, int milliseconds = waitBoundMilliseconds);

// Waits until `object` has come to rest: no animation of it or of the objects it owns runs, and none of their
// single-shot timers is pending. An animation or a delayed step that started ends by itself, and one that was called
// off lets the wait end at once; so a test can check that something did not happen without waiting a fixed time.
// False when it has not come to rest within `milliseconds`.
bool waitUntilAtRest(const QObject* object, int milliseconds = waitBoundMilliseconds);

}  // namespace drovane::test
