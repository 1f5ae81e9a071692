/*
 * Tests the UnixSocket helpers on Linux: building addresses under a 103-byte limit, listening,
 * connecting, accepting without blocking, writing and reading through signals, and looking up a
 * peer's PID, executable and parent. listen is expected to replace a stale socket file with an
 * owner-only one, leave other files and live sockets in place, keep the listener non-blocking and
 * restore the umask. Child forks and reaps peer processes so that their identity differs from the
 * test's own. InterruptingSignal installs a SIGUSR1 handler without SA_RESTART and reads
 * /proc/self/task/<tid>/syscall to wait until a worker thread is blocked in a given call. Only
 * then does it signal the thread, so the EINTR path of readSome and writeAll is really taken.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Browser/UnixSocket.h"
#include "Support/ErrorChecks.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string listenError(const std::string& path) {
    // A successful listen's descriptor is closed at once, so only the text of the error matters.
    return test::ioErrorText([&] { ::close(UnixSocket::listen(path, 8)); });
}

size_t openDescriptorCount() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Accepts the next connection, waiting at most a few seconds for it.
int acceptWithin(int listener) {
    // 500 tries at 10 ms each is about five seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (auto fd = UnixSocket::acceptPending(listener)) return *fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no connection arrived";
    // Returns -1 so that the caller's ASSERT_GE stops the test.
    return -1;
}

std::string pathOfLength(const fs::path& folder, size_t length) {
    // folder / "" yields the folder with a trailing separator, and 's' is then appended until the
    // string is exactly `length` bytes; the folder's path must be shorter than `length`.
    std::string path = (folder / "").string();
    path.append(length - path.size(), 's');
    return path;
}

// A child process killed and reaped when the test ends.
struct Child {
    pid_t pid = -1;
    ~Child() {
        // Only the parent holds a positive pid; SIGKILL followed by waitpid leaves no zombie
        // behind.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(UnixSocket, AddressLimitIs103UTF8Bytes) {
    struct Case {
        std::string path;
        bool hasAddress;
    };
    std::string e51, e52;
    // 51 times two bytes is 102, so e51 + "a" is 103 bytes and e52 is 104: the limit counts bytes,
    // not characters.
    for (int i = 0; i < 51; ++i) e51 += "\xC3\xA9";  // é, two bytes each
    e52 = e51 + "\xC3\xA9";
    // "/" plus 102 'a' is 103 bytes and accepted, "/" plus 103 is 104 and refused; an empty path
    // and a path with an embedded NUL are refused too.
    const Case cases[] = {
        {"/" + std::string(102, 'a'), true},
        {"/" + std::string(103, 'a'), false},
        {e51 + "a", true},  // 52 characters, 103 bytes
        {e52, false},       // 52 characters, 104 bytes
        {"", false},
        {std::string("/tmp/a\0b", 8), false},
    };
    for (const auto& c : cases) {
        auto addr = UnixSocket::address(c.path);
        EXPECT_EQ(addr.has_value(), c.hasAddress) << c.path.size() << " bytes";
        if (addr) {
            EXPECT_EQ(addr->sun_family, AF_UNIX);
            // sun_path is read as a C string, so it must end in a NUL after exactly the given
            // bytes.
            EXPECT_EQ(std::string(addr->sun_path), c.path);
        }
    }
    // connect and listen both refuse the 104-byte path, each in its own way: nullopt versus an
    // error.
    EXPECT_EQ(UnixSocket::connect("/" + std::string(103, 'a')), std::nullopt);
    EXPECT_EQ(listenError("/" + std::string(103, 'a')), "socket path too long");
}

TEST(UnixSocket, ServesAtPathOfExactly103Bytes) {
    TempDir dir;
    // 103 bytes, the longest accepted path, has to work through bind, connect and accept alike.
    const std::string path = pathOfLength(dir.path(), 103);
    int listener = UnixSocket::listen(path, 8);
    auto client = UnixSocket::connect(path);
    ASSERT_TRUE(client);
    int server = acceptWithin(listener);
    ASSERT_GE(server, 0);
    EXPECT_TRUE(UnixSocket::writeAll(*client, toBytes("ping")));
    char buffer[4] = {};
    EXPECT_EQ(::read(server, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    for (int fd : {listener, *client, server}) ::close(fd);
}

TEST(UnixSocket, ListenReplacesStaleSocketWithOwnerOnlyFile) {
    TempDir dir;
    const std::string path = (dir / "bridge.sock").string();
    ::close(UnixSocket::listen(path, 8));  // leaves the file of a server that is gone
    ASSERT_TRUE(fs::is_socket(path));

    // Under a 0022 umask a plain bind would leave a group- and world-readable socket, so a 0600
    // mode shows that listen sets its own mask.
    const mode_t maskBefore = ::umask(0022);
    int listener = UnixSocket::listen(path, 8);
    // umask returns the mask in effect, so this call reads it, and it must be the 0022 set just
    // before.
    EXPECT_EQ(::umask(0022), mode_t{0022}) << "listen must restore the umask";
    ::umask(maskBefore);

    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, mode_t{0600});
    EXPECT_TRUE(::fcntl(listener, F_GETFL) & O_NONBLOCK);
    auto client = UnixSocket::connect(path);
    ASSERT_TRUE(client);
    int server = acceptWithin(listener);
    // The listener is non-blocking for acceptPending, but accepted connections must block for the
    // reads and writes on them.
    EXPECT_FALSE(::fcntl(server, F_GETFL) & O_NONBLOCK) << "accepted connections block";
    for (int fd : {listener, *client, server}) ::close(fd);
}

TEST(UnixSocket, ListenLeavesOtherFilesAndLiveSocketsAlone) {
    TempDir dir;
    const std::string file = (dir / "notes.txt").string();
    std::ofstream(file) << "keep me";
    // bind fails on an existing regular file, and listen must not remove that file to make room.
    EXPECT_EQ(listenError(file), "bind: Address already in use");
    EXPECT_EQ(test::readText(file), "keep me");

    const std::string live = (dir / "bridge.sock").string();
    int listener = UnixSocket::listen(live, 8);
    // A socket that a running server still listens on is likewise left in place; the connect below
    // proves the original listener still owns the path.
    EXPECT_EQ(listenError(live), "bind: Address already in use");
    auto client = UnixSocket::connect(live);
    EXPECT_TRUE(client) << "the running server keeps its socket";
    if (client) ::close(*client);
    ::close(listener);
}

TEST(UnixSocket, ConnectWithoutListenerFailsWithoutLeakingDescriptor) {
    TempDir dir;
    const std::string stale = (dir / "stale.sock").string();
    ::close(UnixSocket::listen(stale, 8));
    // Counted after the stale socket exists, so that its creation does not change the count; the
    // three failing connects (no file, socket with no listener, a directory) must each close what
    // they opened.
    const size_t before = openDescriptorCount();
    EXPECT_EQ(UnixSocket::connect((dir / "missing.sock").string()), std::nullopt);
    EXPECT_EQ(UnixSocket::connect(stale), std::nullopt);
    EXPECT_EQ(UnixSocket::connect((dir / "").string()), std::nullopt);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(UnixSocket, AcceptPendingWithoutClientReturnsAtOnce) {
    TempDir dir;
    int listener = UnixSocket::listen((dir / "bridge.sock").string(), 8);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UnixSocket::acceptPending(listener), std::nullopt);
    // Five seconds is only a bound for the test; the point is that it returns at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // a blocking accept never returns
    ::close(listener);
}

TEST(UnixSocket, WriteAllToGonePeerFailsWithoutSignal) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // An empty buffer counts as written.
    EXPECT_TRUE(UnixSocket::writeAll(pair[0], {}));
    ::close(pair[1]);
    // The default SIGPIPE disposition would end this test process here.
    EXPECT_FALSE(UnixSocket::writeAll(pair[0], toBytes("anyone there?")));
    ::close(pair[0]);
}

// Interruptions by a signal whose handler was installed without SA_RESTART, as a program with such a handler (or a
// debugger stopping it) sees them: the blocking call in progress fails with EINTR.
std::atomic<int> interruptions{0};
// extern "C" because sigaction takes a C function; the handler only counts, so the test can see
// that it ran.
extern "C" void countInterruption(int) { interruptions.fetch_add(1); }

class InterruptingSignal {
  public:
    InterruptingSignal() {
        // Value-initialized, so sa_flags is 0 and has no SA_RESTART: a blocked call the signal
        // interrupts fails with EINTR instead of resuming on its own.
        struct sigaction action {};
        action.sa_handler = countInterruption;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

    // Waits until `worker` (whose kernel id is `tid`) blocks in `syscall`, interrupts it once, and waits until the
    // handler ran and the worker is blocked in that call again or has finished (`done`).
    void interrupt(std::thread& worker, const std::atomic<pid_t>& tid, long syscall, const std::atomic<bool>& done) {
        // A signal sent before the worker blocks would interrupt nothing, so the test first waits
        // until it is inside the call.
        ASSERT_TRUE(waitUntil([&] { return blockedIn(tid) == syscall; })) << "the call never blocked";
        const int before = interruptions.load();
        ::pthread_kill(worker.native_handle(), SIGUSR1);
        ASSERT_TRUE(waitUntil([&] { return interruptions.load() > before; }));
        // Being blocked in the same call again, or done, after the handler ran shows the helper
        // retried after EINTR instead of returning the failure.
        ASSERT_TRUE(waitUntil([&] { return done.load() || blockedIn(tid) == syscall; }));
    }

  private:
    // The number of the system call the thread is blocked in; -1 while it runs or once it has ended.
    static long blockedIn(pid_t tid) {
        std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long number = -1;
        // The file starts with the system call number while the thread is blocked; "running" makes
        // >> fail, and a thread that is gone makes the open fail, both giving -1.
        return file >> number ? number : -1;
    }
    template <class Condition>
    static bool waitUntil(Condition condition) {
        // 10,000 tries at 1 ms each caps every wait at about ten seconds.
        for (int attempt = 0; attempt < 10'000; ++attempt) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    struct sigaction previous_ {};
};

TEST(UnixSocket, ReadSomeGoesOnAfterASignalInterruptsIt) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    InterruptingSignal signal;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    Bytes buffer(16);
    // -2 is a value readSome does not return (-1 for an error, 0 at end of stream), so a reader
    // that never stored a result shows up.
    ssize_t count = -2;
    std::thread reader([&] {
        tid = ::gettid();
        count = UnixSocket::readSome(pair[1], buffer);
        done = true;
    });
    while (!tid) std::this_thread::yield();
    signal.interrupt(reader, tid, SYS_read, done);
    EXPECT_TRUE(UnixSocket::writeAll(pair[0], toBytes("late")));
    reader.join();
    // Four bytes, not -1, means the interrupted read was retried until "late" arrived.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(toString(ByteView(buffer).first(4)), "late");
    ::close(pair[0]);
    EXPECT_EQ(UnixSocket::readSome(pair[1], buffer), 0) << "end of stream";
    ::close(pair[1]);
}

TEST(UnixSocket, WriteAllGoesOnAfterASignalInterruptsIt) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Fill the socket so that the next write blocks before it moves a byte.
    Bytes filler;
    ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
    for (uint8_t chunk[4096] = {}; ::send(pair[0], chunk, sizeof chunk, MSG_NOSIGNAL) > 0;)
        filler.insert(filler.end(), chunk, chunk + sizeof chunk);
    ::fcntl(pair[0], F_SETFL, 0);

    InterruptingSignal signal;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    const Bytes data = toBytes("after the interruption");
    bool written = false;
    std::thread writer([&] {
        tid = ::gettid();
        written = UnixSocket::writeAll(pair[0], data);
        ::close(pair[0]);  // the reader below stops at the end of the stream
        done = true;
    });
    while (!tid) std::this_thread::yield();
    // The test expects writeAll to be blocked in the sendto system call when the signal arrives.
    signal.interrupt(writer, tid, SYS_sendto, done);

    Bytes received, buffer(65536);
    // Drains the socket until end of stream, which comes only after the writer has finished and
    // closed its end.
    for (ssize_t count; (count = UnixSocket::readSome(pair[1], buffer)) > 0;)
        received.insert(received.end(), buffer.begin(), buffer.begin() + count);
    writer.join();
    EXPECT_TRUE(written);
    // The filler followed by exactly `data` shows that the retry neither lost nor repeated bytes.
    ASSERT_EQ(received.size(), filler.size() + data.size());
    EXPECT_EQ(Bytes(received.begin() + static_cast<ptrdiff_t>(filler.size()), received.end()), data);
    ::close(pair[1]);
}

TEST(UnixSocket, WriteAllDeliversLargeBuffersWhole) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Four MiB is far more than a socket buffer holds, so writeAll has to go on after partial
    // writes while the thread drains the other end.
    Bytes data(4 << 20);
    // i*7 makes neighbouring bytes differ, so a block that was shifted or repeated would fail the
    // comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    Bytes received;
    std::thread reader([&] {
        uint8_t buffer[65536];
        ssize_t count;
        while ((count = ::read(pair[1], buffer, sizeof buffer)) > 0)
            received.insert(received.end(), buffer, buffer + count);
    });
    EXPECT_TRUE(UnixSocket::writeAll(pair[0], data));
    ::close(pair[0]);
    reader.join();
    ::close(pair[1]);
    EXPECT_EQ(received, data);

    int pipeFDs[2];
    ASSERT_EQ(::pipe(pipeFDs), 0);
    // writeAll is expected to work on a pipe as well as on a socket.
    EXPECT_TRUE(UnixSocket::writeAll(pipeFDs[1], toBytes("to a pipe")));
    char buffer[9];
    EXPECT_EQ(::read(pipeFDs[0], buffer, 9), 9);
    ::close(pipeFDs[0]);
    ::close(pipeFDs[1]);
}

TEST(UnixSocket, PeerLookUpsOfNoProcessAreAbsent) {
    int pipeFDs[2];
    ASSERT_EQ(::pipe(pipeFDs), 0);
    // A pipe has no peer process, so there is no PID.
    EXPECT_EQ(UnixSocket::peerPID(pipeFDs[0]), std::nullopt);
    ::close(pipeFDs[0]);
    ::close(pipeFDs[1]);
    // 0, -1 and INT_MAX are not IDs of any existing process.
    for (pid_t pid : {0, -1, 2147483647}) {
        EXPECT_EQ(UnixSocket::executablePath(pid), std::nullopt) << pid;
        EXPECT_EQ(UnixSocket::parentPID(pid), std::nullopt) << pid;
    }
}

// Forks a child that connects to `socketPath` and then runs `executable`, so that the peer's identity differs from
// this process's. Returns when the exec has happened.
Child startPeer(const std::string& socketPath, const fs::path& executable) {
    int sync[2];
    // The pipe is close-on-exec, so the child's write end closes when exec succeeds and the
    // parent's read then returns 0.
    EXPECT_EQ(::pipe2(sync, O_CLOEXEC), 0);
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(sync[0]);
        // The child connects before it execs; the "30" argument makes sleep last 30 seconds,
        // keeping the peer alive while it is looked up, and Child kills it afterwards.
        if (!UnixSocket::connect(socketPath)) ::_exit(2);
        ::execl(executable.c_str(), executable.c_str(), "30", nullptr);
        ::_exit(3);
    }
    ::close(sync[1]);
    char ignored;
    EXPECT_EQ(::read(sync[0], &ignored, 1), 0) << "exec done: the close-on-exec pipe closed";
    ::close(sync[0]);
    return child;
}

TEST(UnixSocket, PeerIdentityNamesForkedChildExecutableAndParent) {
    TempDir dir;
    // A name with invalid UTF-8: a lone FF, a truncated three-byte sequence, an overlong encoding, then a valid é.
    const fs::path executable = dir / "sleep-\xFF-\xE2\x82x-\xC0\xAF-\xC3\xA9";
    fs::copy_file("/bin/sleep", executable);
    const std::string socketPath = (dir / "bridge.sock").string();
    int listener = UnixSocket::listen(socketPath, 8);

    Child child = startPeer(socketPath, executable);
    int server = acceptWithin(listener);
    ASSERT_GE(server, 0);
    EXPECT_EQ(UnixSocket::peerPID(server), child.pid);
    // The executable path must come back byte for byte, invalid UTF-8 included.
    EXPECT_EQ(UnixSocket::executablePath(child.pid), executable.string()) << "byte for byte";
    EXPECT_EQ(UnixSocket::parentPID(child.pid), ::getpid());
    EXPECT_EQ(UnixSocket::executablePath(::getpid()), fs::read_symlink("/proc/self/exe").string());
    ::close(server);
    ::close(listener);
}

TEST(UnixSocket, ParentPIDReadsPastParenthesesInProcessName) {
    int sync[2];
    ASSERT_EQ(::pipe(sync), 0);
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::prctl(PR_SET_NAME, "x) R 1 (y", 0, 0, 0);
        char ready = 1;
        (void)::write(sync[1], &ready, 1);
        ::pause();
        ::_exit(0);
    }
    char ready;
    // Waits until the child has renamed itself before parentPID looks it up.
    ASSERT_EQ(::read(sync[0], &ready, 1), 1);
    EXPECT_EQ(UnixSocket::parentPID(child.pid), ::getpid());
    ::close(sync[0]);
    ::close(sync[1]);
}

TEST(UnixSocket, PeerOfAnotherUserHasNoPID) {
    // Only root can switch the child to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string socketPath = (dir / "bridge.sock").string();
    int listener = UnixSocket::listen(socketPath, 8);
    ::chmod(socketPath.c_str(), 0666);

    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        // The group is dropped before the user, because once the user is no longer root it could
        // not change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        if (!UnixSocket::connect(socketPath)) ::_exit(3);
        ::pause();
        ::_exit(0);
    }
    int server = acceptWithin(listener);
    ASSERT_GE(server, 0);
    // The peer exists, but it runs as another user, so peerPID must give no PID.
    EXPECT_EQ(UnixSocket::peerPID(server), std::nullopt);
    ::close(server);
    ::close(listener);
}

}  // namespace
}  // namespace drovane
