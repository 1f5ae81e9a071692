#pragma once
// Keeps the test's X server busy with another client (a server grab) for a while, as a server starved on a loaded
// machine would be: this program's requests and events wait meanwhile. The stall begins when the object is made and
// ends (waited for) when it goes.

#include <chrono>
#include <thread>

namespace drovane::test {

class XServerStall {
  public:
    explicit XServerStall(std::chrono::milliseconds duration);
    ~XServerStall();
    XServerStall(const XServerStall&) = delete;
    XServerStall& operator=(const XServerStall&) = delete;

  private:
    std::thread thread_;
};

// Another client gives the X keyboard focus to the root window, as when the person turns to another application.
bool moveKeyboardAway();

}  // namespace drovane::test
