#pragma once
// A program started by the benchmarks (drovane-host, test servers): no shell, the environment of this process with
// some variables replaced, optionally its standard input and output on pipes. Stopped (SIGTERM, then SIGKILL after
// two seconds) and reaped when the object goes away.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace drovane::bench {

class ChildProcess {
  public:
    struct Options {
        std::map<std::string, std::string> environment;  // set or replaced
        bool pipes = false;                              // standard input and output on pipes, else /dev/null
        std::string workingDirectory;                    // empty: this process's
        bool quiet = false;                              // standard error to /dev/null, else this process's
    };

    // argv[0] is the executable's path. Throws std::runtime_error when it cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    int input() const { return input_; }    // write end of its standard input; -1 without pipes
    int output() const { return output_; }  // read end of its standard output; -1 without pipes
    // Closes the write end of its standard input, so that it reads the end of its input.
    void closeInput();
    // True while the process has not ended.
    bool running();
    // Waits for the end; the exit status, or -1 when a signal ended it.
    int wait();

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace drovane::bench
