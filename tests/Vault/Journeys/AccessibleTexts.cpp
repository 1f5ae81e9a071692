// drovane-accessible-texts [--focused | --focused-extents] PID: prints, one per line, the accessible names of the
// showing elements of the program whose process is PID, as a screen reader finds them on the accessibility bus
// (AT_SPI_BUS_ADDRESS), in the order of their tree; with --focused only the element that has the keyboard, as its
// role's name, a tab and its name (what a screen reader says as the focus lands on it); with --focused-extents that
// element's place on the screen, "x y width height". Line breaks within a name become blanks. Nothing is printed when
// the program is not on the bus.

#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Bounds a walk of a tree that changes meanwhile.
constexpr int maxDepth = 64;

void print(const char* name) {
    std::string line(name);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("%s\n", line.c_str());
}

bool focusedOnly = false;
bool extents = false;

void walk(AtspiAccessible* element, int depth) {
    AtspiStateSet* states = atspi_accessible_get_state_set(element);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states) g_object_unref(states);
    if (!showing) return;
    if (gchar* name = atspi_accessible_get_name(element, nullptr)) {
        if (!focusedOnly) {
            if (*name) print(name);
        } else if (focused && extents) {
            AtspiComponent* component = atspi_accessible_get_component_iface(element);
            AtspiRect* rect =
                component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
            if (rect)
                print((std::to_string(rect->x) + " " + std::to_string(rect->y) + " " + std::to_string(rect->width) +
                       " " + std::to_string(rect->height))
                          .c_str());
            if (rect) g_free(rect);
            if (component) g_object_unref(component);
        } else if (focused) {
            gchar* role = atspi_accessible_get_role_name(element, nullptr);
            print((std::string(role ? role : "") + "\t" + name).c_str());
            g_free(role);
        }
        g_free(name);
    }
    if (depth == maxDepth) return;
    const gint children = atspi_accessible_get_child_count(element, nullptr);
    for (gint i = 0; i < children; ++i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, nullptr)) {
            walk(child, depth + 1);
            g_object_unref(child);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    extents = argc == 3 && std::string(argv[1]) == "--focused-extents";
    focusedOnly = argc == 3 && (std::string(argv[1]) == "--focused" || extents);
    if (argc != 2 && !focusedOnly) {
        std::fprintf(stderr, "usage: drovane-accessible-texts [--focused | --focused-extents] PID\n");
        return 2;
    }
    const long processID = std::strtol(argv[argc - 1], nullptr, 10);
    if (atspi_init() < 0) return 1;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return 1;
    const gint applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < applications; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application) continue;
        if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(processID)) {
            const gint windows = atspi_accessible_get_child_count(application, nullptr);
            for (gint w = 0; w < windows; ++w) {
                if (AtspiAccessible* window = atspi_accessible_get_child_at_index(application, w, nullptr)) {
                    walk(window, 1);
                    g_object_unref(window);
                }
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return 0;
}
