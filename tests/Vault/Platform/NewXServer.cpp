/*
 * Starts an Xvfb server for one test, learns its display number through a pipe, and ends it with
 * SIGTERM when the object goes. The two free functions each open their own connection: one sets a
 * string property on the root window and one reads it back. Because closing the last client resets
 * an X server, a test can tell from the second call whether a reset happened in between.
 */
#include "NewXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace drovane::test {

namespace {

constexpr const char* markName = "DROVANE_TEST_MARK";
constexpr int startMilliseconds = 60000;

}  // namespace

NewXServer::NewXServer() {
    int pipe[2];
    // Both ends are close-on-exec; dup2 onto descriptor 3 makes a copy without that flag, so Xvfb
    // inherits only the write end, as 3, matching "-displayfd 3".
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipe[1], 3);
    std::vector<std::string> storage = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24"};
    std::vector<char*> argv;
    // argv points into storage, which must stay alive until the spawn call has returned.
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On failure pid_ is 0, so the read loop is skipped and the destructor does nothing.
    if (::posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
    ::close(pipe[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    // Each poll waits up to 60 s for the next byte; the loop ends at the newline, end of file, an
    // error or a timeout. If Xvfb writes "5\n", the name becomes ":5".
    pollfd ready{pipe[0], POLLIN, 0};
    char c = 0;
    while (pid_ && ::poll(&ready, 1, startMilliseconds) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (!number.empty()) name_ = ":" + number;
}

// SIGTERM followed by waitpid, so the child is reaped before the object is gone.
NewXServer::~NewXServer() {
    if (!pid_) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

bool leaveRootMark(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    const Atom mark = XInternAtom(connection, markName, False);
    const unsigned char value[] = "here";
    // Format 8 with 4 items stores "here" without its terminating null.
    XChangeProperty(connection, DefaultRootWindow(connection), mark, XA_STRING, 8, PropModeReplace, value, 4);
    XCloseDisplay(connection);  // sends what is pending first
    return true;
}

bool rootMarkIsThere(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    const Atom mark = XInternAtom(connection, markName, True);  // None once a reset has dropped the name
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // Found only when the atom exists, the read succeeds and exactly 4 items come back; at most 16
    // longs are requested.
    const bool found = mark != None &&
                       XGetWindowProperty(connection, DefaultRootWindow(connection), mark, 0, 16, False, XA_STRING,
                                          &type, &format, &items, &after, &value) == Success &&
                       items == 4;
    // Xlib allocates value only when there is something to return, so it is freed only then.
    if (value) XFree(value);
    XCloseDisplay(connection);
    return found;
}

}  // namespace drovane::test
