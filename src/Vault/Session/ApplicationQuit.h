#pragma once
// Quitting the application the way the user's own quit does, for parts of the logic that need the program to end
// (installing an update). The application shell implements it; tests use doubles that accept or refuse.

#include <functional>

namespace drovane {

class ApplicationQuit {
  public:
    virtual ~ApplicationQuit() = default;

    // Main thread. Starts the application's ordinary quit: the shell's quit handling runs as on any quit and may be
    // cancelled (by the user, for instance). Calls `answer` exactly once, on the main thread and possibly before
    // returning: true when the application goes on to quit (the process ends soon after), false when the quit was
    // cancelled and the application keeps running.
    virtual void requestQuit(std::function<void(bool quitting)> answer) = 0;
};

}  // namespace drovane
