#pragma once
// A program a test runs in the background, such as a server that tells nobody when it is ready: started with fork
// and exec (found on the PATH), its standard output and error appended to a log file, in a process group of its own.
// It is killed by its process id when the object goes, and also when the test process dies (the kernel sends it
// SIGKILL once the thread that started it ends, so start it from the test's main thread).
//
//   BackgroundProgram monitor({"ceph-mon", "-c", conf, "-i", "a", "-f"}, folder / "monitor.out");
//   while (!acceptsConnections(port))
//       if (!monitor.running()) throw std::runtime_error("the monitor stopped");

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace drovane::test {

class BackgroundProgram {
  public:
    // Throws std::runtime_error when it cannot fork.
    BackgroundProgram(const std::vector<std::string>& arguments, const std::filesystem::path& log);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // False once the program has ended (or could not be started); it is then reaped.
    bool running();
    // Kills the program (SIGKILL: whatever it keeps goes with the test's folder) and reaps it.
    void stop();

  private:
    pid_t pid_ = -1;
};

}  // namespace drovane::test
