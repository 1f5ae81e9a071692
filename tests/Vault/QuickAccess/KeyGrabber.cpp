// drovane-key-grabber KEYSYM MODIFIERS: another X client that holds a key combination, as a desktop or another
// program might. Grabs the keysym's key with exactly the X modifier mask MODIFIERS (numbers in C notation) on the
// root window, prints "granted" or "refused", then "pressed" for every press of it, and leaves when its standard
// input closes.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool refused = false;
int noteError(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: drovane-key-grabber KEYSYM MODIFIERS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(noteError);
    const KeyCode keycode = XKeysymToKeycode(display, KeySym(std::strtoul(argv[1], nullptr, 0)));
    const unsigned modifiers = unsigned(std::strtoul(argv[2], nullptr, 0));
    if (keycode == 0) return 1;
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::printf(refused ? "refused\n" : "granted\n");
    std::fflush(stdout);

    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                std::printf("pressed\n");
                std::fflush(stdout);
            }
        }
        if (poll(watched, 2, -1) < 0) return 1;
        if (watched[0].revents) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0) return 0;
        }
    }
}
