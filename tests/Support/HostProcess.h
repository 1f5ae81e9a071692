#pragma once
// drovane-host started the way a browser starts it: arguments, standard input and output on pipes, and
// XDG_DATA_HOME pointing at a test folder. Killed and reaped when the object goes away.
// With a launcher, the command line is the launcher's words followed by the host's: the launcher (a shell, setpriv)
// starts the host in its place or as its child.
// Its frames may carry a password ("fill"): what it reads is kept in memory that is wiped as it is let go, so that a
// memory test of the process that runs it finds only the copies its own code under test leaves.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/WipingAllocator.h"

namespace drovane::test {

class HostProcess {
  public:
    // `inheritedFD`, when given, is passed to the host as an extra open descriptor (as a browser might leak one).
    // `launcher[0]`, when given, is an absolute path.
    HostProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                const std::filesystem::path& dataHome, int inheritedFD = -1,
                const std::vector<std::string>& launcher = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The process started: the host, or its launcher.
    pid_t pid() const { return pid_; }

    void write(ByteView bytes);
    void send(const nlohmann::json& request);  // one frame
    void closeInput();

    // The next frame's payload on standard output; nullopt when output ends or nothing arrives in time.
    std::optional<Bytes> readFrame(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The next frame on standard output, parsed; nullopt when output ends or nothing arrives in time.
    std::optional<nlohmann::json> readReply(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Whether standard output has ended (frames read before its end may still wait in readFrame's hands).
    bool outputHasEnded() const { return outputEnded_; }
    // Everything still to come on standard output until its end; fails the test when the end does not come.
    Bytes readToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The exit status; -1 when the process was killed by a signal or did not end in time.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));

  private:
    // Appends what arrives within `timeout` to pending_; false when nothing did.
    bool readSome(std::chrono::milliseconds timeout);
    // Drops the first `count` bytes of pending_.
    void dropRead(size_t count);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    WipingBytes pending_;
    bool outputEnded_ = false;
};

}  // namespace drovane::test
