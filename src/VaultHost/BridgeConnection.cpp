#include "BridgeConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "VaultError.h"

extern char** environ;

namespace drovane::BridgeConnection {

namespace {

using Clock = std::chrono::steady_clock;

// How long the helper may take to connect (a busy application's backlog can hold it up), and the application to
// answer the greeting once it has.
constexpr auto helperWait = std::chrono::seconds(5);
constexpr auto greetingWait = std::chrono::seconds(5);
// The helper ends by itself after this long, should its host stop without closing its end.
constexpr unsigned helperLifetimeSeconds = 30;

// Where the helper finds what it was given.
constexpr int helperSocketSlot = 3;
constexpr int helperLineSlot = 4;
constexpr char connectedByte = 'c';
constexpr char notConnectedByte = 'n';

// The descriptor moved above the slots the helper's are put in, so that placing one cannot overwrite the other.
FileDescriptor aboveHelperSlots(FileDescriptor fd) {
    if (!fd.isOpen() || fd.get() > helperLineSlot) return fd;
    return FileDescriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, helperLineSlot + 1));
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` can be read, at most until `deadline`.
bool readableBefore(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd polled{fd, POLLIN, 0};
        const int ready = ::poll(&polled, 1, millisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// The helper: this program again, from its file, with nothing of ours but the two descriptors.
pid_t startHelper(const std::string& program, const std::string& socketPath, int socket, int line) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    for (int slot = 0; slot <= 2; ++slot)
        posix_spawn_file_actions_addopen(&files, slot, "/dev/null", slot == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, socket, helperSocketSlot);
    posix_spawn_file_actions_adddup2(&files, line, helperLineSlot);
    posix_spawn_file_actions_addclosefrom_np(&files, helperLineSlot + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    std::string name = program, argument = helperArgument, path = socketPath;
    char* const argv[] = {name.data(), argument.data(), path.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? pid : -1;
}

void endHelper(pid_t pid) {
    ::kill(pid, SIGKILL);  // not reaped yet, so the id is still the helper's
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Whether the application answered the greeting before `deadline`: any whole frame (an older application answers
// with an error of its own) rather than the end of the stream, an error or silence.
bool greeted(int socket, Clock::time_point deadline) {
    const Bytes hello = NativeMessageFraming::frame(asBytes(BridgeGreeting::hello));
    if (!UnixSocket::writeAll(socket, hello)) return false;
    NativeMessageFraming::Decoder decoder;
    uint8_t buffer[512];
    for (;;) {
        try {
            if (decoder.next()) return true;
        } catch (const VaultError&) {
            return false;
        }
        if (!readableBefore(socket, deadline)) return false;
        const ssize_t count = UnixSocket::readSome(socket, buffer);
        if (count <= 0) return false;
        decoder.append(ByteView(buffer, static_cast<size_t>(count)));
    }
}

}  // namespace

Connection open(const std::string& socketPath, const std::string& program) {
    // No socket file, nobody to connect to: no helper needed to find that out.
    struct stat st {};
    if (::lstat(socketPath.c_str(), &st) != 0) return {};

    FileDescriptor socket = aboveHelperSlots(FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    int ends[2];
    if (!socket.isOpen() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
    FileDescriptor line = aboveHelperSlots(FileDescriptor(ends[0]));
    FileDescriptor helperEnd = aboveHelperSlots(FileDescriptor(ends[1]));
    if (!line.isOpen() || !helperEnd.isOpen()) return {};

    const pid_t helper = startHelper(program, socketPath, socket.get(), helperEnd.get());
    helperEnd.reset();
    if (helper < 0) return {};

    Connection connection;
    char told = notConnectedByte;
    if (!readableBefore(line.get(), Clock::now() + helperWait) || ::read(line.get(), &told, 1) != 1) {
        connection.outcome = Outcome::refused;  // something listens, but took no connection in time
    } else if (told == connectedByte) {
        const bool accepted = greeted(socket.get(), Clock::now() + greetingWait);
        connection.outcome = accepted ? Outcome::accepted : Outcome::refused;
        if (accepted) connection.socket = std::move(socket);
    }
    line.reset();
    endHelper(helper);
    return connection;
}

int runHelper(const char* socketPath) {
    ::alarm(helperLifetimeSeconds);
    const auto address = UnixSocket::address(socketPath);
    const bool connected =
        address && ::connect(helperSocketSlot, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    const char told = connected ? connectedByte : notConnectedByte;
    if (::write(helperLineSlot, &told, 1) != 1 || !connected) return 1;
    // The application checks this process when it accepts the connection: stay until the host has its answer.
    char ignored;
    for (ssize_t count; (count = ::read(helperLineSlot, &ignored, 1)) != 0;)
        if (count < 0 && errno != EINTR) break;
    return 0;
}

}  // namespace drovane::BridgeConnection
