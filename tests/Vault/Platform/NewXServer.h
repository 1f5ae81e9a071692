#pragma once
// An X server of a test's own, started with no client, and a mark on its root window that only a server reset wipes
// (an X server resets itself when its last client goes).

#include <sys/types.h>

#include <string>

namespace drovane::test {

class NewXServer {
  public:
    // Starts Xvfb and waits until it takes connections.
    NewXServer();
    ~NewXServer();
    NewXServer(const NewXServer&) = delete;
    NewXServer& operator=(const NewXServer&) = delete;

    // The display's name (":N"); empty when the server did not start.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = 0;
    std::string name_;
};

// Connects, sets a property on the root window, and disconnects.
bool leaveRootMark(const std::string& display);
// Connects and looks for that property; false when the display does not open.
bool rootMarkIsThere(const std::string& display);

}  // namespace drovane::test
