/*
 * Runs a program under test with posix_spawn, with standard input and output on pipes and its own
 * XDG_DATA_HOME, and exchanges length-prefixed frames with it. Output that readSome reads piles up
 * in the wiping buffer pending_ until readFrame cuts a whole frame off its front or readToEnd
 * takes all of it. waitForExit reaps the process and clears pid_, so the destructor kills and
 * reaps only a process not yet reaped.
 */
#include "Support/HostProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"

extern char** environ;

namespace drovane::test {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int inheritedSlot = 9;
}  // namespace

HostProcess::HostProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& dataHome, int inheritedFD,
                         const std::vector<std::string>& launcher) {
    int in[2], out[2];
    // dup2 clears close-on-exec on the child's copies, so the child keeps only its standard input,
    // its standard output and inheritedSlot, never the parent's pipe ends.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> argvStrings = launcher;
    argvStrings.push_back(executable.string());
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    // Every inherited XDG_DATA_HOME entry is dropped (14 is the length of its prefix), so the
    // child sees only the one added next.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0) envStrings.emplace_back(*entry);
    envStrings.push_back("XDG_DATA_HOME=" + dataHome.string());
    std::vector<char*> envp;
    for (auto& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (inheritedFD >= 0) posix_spawn_file_actions_adddup2(&actions, inheritedFD, inheritedSlot);
    const std::string program = argvStrings.front();
    // posix_spawn does not search PATH, so program must be a path to the file itself.
    const int status = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent closes the child's ends so that closing input_ gives the child end of input, and
    // the child's exit gives output_ end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (status != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(status));
}

HostProcess::~HostProcess() {
    closeInput();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void HostProcess::write(ByteView bytes) {
    ASSERT_GE(input_, 0);
    // The test process keeps the default SIGPIPE disposition; a host that died shows as a failed write.
    ASSERT_TRUE(UnixSocket::writeAll(input_, bytes)) << "host's standard input closed";
}

void HostProcess::send(const nlohmann::json& request) { write(NativeMessageFraming::frame(asBytes(request.dump()))); }

void HostProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

// A poll timeout or failure returns false and changes nothing; a read of zero or fewer bytes marks
// the output ended for good.
bool HostProcess::readSome(std::chrono::milliseconds timeout) {
    if (outputEnded_) return false;
    pollfd poller{output_, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) return false;
    uint8_t buffer[65536];
    ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) {
        outputEnded_ = true;
        return false;
    }
    pending_.insert(pending_.end(), buffer, buffer + count);
    // Wiped once pending_ holds the bytes, so only the wiping buffer keeps them.
    sodium_memzero(buffer, static_cast<size_t>(count));
    return true;
}

void HostProcess::dropRead(size_t count) {
    // Example: with 10 bytes pending and a count of 4, 6 bytes are left at the front and stale
    // copies sit at 6 to 9; those are zeroed here, along with any spare capacity.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
    // What moved to the front left its old copy behind the end.
    sodium_memzero(pending_.data() + pending_.size(), pending_.capacity() - pending_.size());
}

std::optional<nlohmann::json> HostProcess::readReply(std::chrono::milliseconds timeout) {
    auto payload = readFrame(timeout);
    if (!payload) return std::nullopt;
    return nlohmann::json::parse(payload->begin(), payload->end());
}

std::optional<Bytes> HostProcess::readFrame(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // A fresh decoder reads all of pending_ on each turn, and pending_ always starts at a
        // frame boundary because each decoded frame is dropped.
        NativeMessageFraming::Decoder decoder;
        decoder.append(ByteView(pending_.data(), pending_.size()));
        if (auto payload = decoder.next()) {
            // A frame is a 4-byte length prefix plus its payload, so a 5-byte payload drops 9
            // bytes.
            dropRead(4 + payload->size());
            return payload;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A partial frame waits for more output within the time left; end of output or a quiet
        // poll ends the wait with nothing.
        if (left.count() <= 0 || !readSome(left)) return std::nullopt;
    }
}

Bytes HostProcess::readToEnd(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Only outputEnded_ or the deadline ends the loop; a quiet poll just leads to another try.
    while (!outputEnded_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "standard output did not end";
            break;
        }
        readSome(left);
    }
    Bytes all(pending_.begin(), pending_.end());
    dropRead(pending_.size());
    return all;
}

int HostProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

}  // namespace drovane::test
