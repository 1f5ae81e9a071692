// drovane-slow-window TITLE ping|noping DELAY: a window of plain Xlib that is slow to read its input, as a program on a
// busy desktop is. It turns keys into text with Xlib's own copy of the keyboard map, as many X programs do (xterm
// among them): a key is read with the map as Xlib knows it when the key is read, including changes of the map that
// arrived after the key. Once events wait for it, it leaves them unread for DELAY milliseconds (-1: until a command
// comes), then reads every one that has come. With "ping" the window lists _NET_WM_PING and answers it when it reads
// it. Prints "ready <window id>" once the window is on screen, then answers commands on standard input, one a line:
//   take   reads every event the X server had sent before the command, prints the text received so far as
//          hexadecimal UTF-8 on one line and forgets it
//   quit   exits

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct SlowWindow {
    Display* display = nullptr;
    Window window = 0;
    Atom protocols = None, ping = None;
    std::string received;
    bool exposed = false;

    void handle(XEvent& event) {
        if (event.type == Expose) exposed = true;
        if (event.type == KeyPress) {
            KeySym symbol = NoSymbol;
            char latin1[16];
            XLookupString(&event.xkey, latin1, sizeof latin1, &symbol, nullptr);
            char utf8[16] = {};
            if (symbol != NoSymbol && xkb_keysym_to_utf8(symbol, utf8, sizeof utf8) > 0) received += utf8;
        }
        if (event.type == ClientMessage && event.xclient.message_type == protocols &&
            Atom(event.xclient.data.l[0]) == ping) {
            XEvent answer = event;
            answer.xclient.window = DefaultRootWindow(display);
            XSendEvent(display, answer.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                       &answer);
            XFlush(display);
        }
    }

    void readAll() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    }

    // Answers the commands that have come; false on "quit" or when standard input has closed.
    bool answerCommands(std::string& pending) {
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) return false;
        pending.append(buffer, size_t(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string command = pending.substr(0, end);
            if (command == "quit") return false;
            if (command != "take") continue;
            XSync(display, False);
            readAll();
            for (unsigned char byte : received) std::printf("%02x", byte);
            std::printf("\n");
            std::fflush(stdout);
            received.clear();
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: drovane-slow-window TITLE ping|noping DELAY\n");
        return 2;
    }
    const bool answersPing = std::string(argv[2]) == "ping";
    const int delay = std::atoi(argv[3]);
    SlowWindow slow;
    slow.display = XOpenDisplay(nullptr);
    if (!slow.display) return 1;
    Display* display = slow.display;
    const Window root = DefaultRootWindow(display);
    slow.window = XCreateSimpleWindow(display, root, 0, 0, 360, 120, 0, BlackPixel(display, DefaultScreen(display)),
                                      WhitePixel(display, DefaultScreen(display)));
    XSelectInput(display, slow.window, KeyPressMask | ExposureMask);
    XStoreName(display, slow.window, argv[1]);
    XClassHint windowClass{const_cast<char*>("drovane-slow-window"), const_cast<char*>("DrovaneSlowWindow")};
    XSetClassHint(display, slow.window, &windowClass);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, slow.window, &hints);
    const long processID = getpid();
    XChangeProperty(display, slow.window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&processID), 1);
    slow.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    slow.ping = XInternAtom(display, "_NET_WM_PING", False);
    if (answersPing) XSetWMProtocols(display, slow.window, &slow.ping, 1);
    XMapWindow(display, slow.window);
    while (!slow.exposed) {
        XEvent event;
        XNextEvent(display, &event);
        slow.handle(event);
    }
    std::printf("ready %lu\n", slow.window);
    std::fflush(stdout);

    std::string pending;
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(watched, 2, QLength(display) > 0 ? 0 : -1) < 0) return 1;
        if (watched[0].revents) {
            if (!slow.answerCommands(pending)) return 0;
            continue;
        }
        if (QLength(display) == 0 && !watched[1].revents) continue;
        // Events wait: leave them until the delay has passed, or a command reads them.
        pollfd command{STDIN_FILENO, POLLIN, 0};
        if (poll(&command, 1, delay) > 0) continue;  // answered above
        slow.readAll();
    }
}
