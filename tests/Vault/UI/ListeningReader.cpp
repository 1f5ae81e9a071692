// drovane-listening-reader: listens on the accessibility bus (AT_SPI_BUS_ADDRESS, or the one the session bus names)
// for what a screen reader follows, windows and focus, and answers nothing, until it is ended. A program whose
// toolkit bridges to the bus then hands each key press to the accessibility registry before it handles it, as it
// does while Orca runs. Prints "listening" once its listeners are registered.

#include <atspi/atspi.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

GMainLoop* loop = nullptr;

void ignore(AtspiEvent* event, void*) { g_boxed_free(ATSPI_TYPE_EVENT, event); }

gboolean quit(void*) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
    if (atspi_init() < 0) return 1;
    AtspiEventListener* listener = atspi_event_listener_new(ignore, nullptr, nullptr);
    for (const char* events : {"window:", "focus:", "object:state-changed:focused"}) {
        if (!atspi_event_listener_register(listener, events, nullptr)) {
            std::fprintf(stderr, "drovane-listening-reader: cannot listen for %s\n", events);
            return 1;
        }
    }
    std::printf("listening\n");
    std::fflush(stdout);
    loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, quit, nullptr);
    g_main_loop_run(loop);
    g_object_unref(listener);
    return atspi_exit() < 0 ? 1 : 0;
}
