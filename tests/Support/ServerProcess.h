#pragma once
// A server program started by a test: spawned without a shell, with extra environment entries, its standard input
// a pipe the test holds and its standard error passed through. The program prints the port it listens on as its
// first line of output; the constructor waits for that line. The server is stopped when the object goes: its
// standard input is closed (servers that watch it leave by themselves), then it is terminated and reaped.

#include <sys/types.h>

#include <string>
#include <vector>

namespace drovane::test {

class ServerProcess {
  public:
    // `arguments[0]` is an absolute path. Throws std::runtime_error when the program cannot start, exits, or prints
    // no port within `startSeconds`.
    explicit ServerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                           double startSeconds = 30);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }

  private:
    void stop();

    pid_t pid_ = -1;
    int input_ = -1;   // the server's standard input, write end
    int output_ = -1;  // the server's standard output, read end
    int port_ = 0;
};

}  // namespace drovane::test
