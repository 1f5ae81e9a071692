#include "Platform/DesktopAccessibility.h"

#include <atspi/atspi.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace drovane {
namespace {

// Every libatspi call is made under it.
std::mutex atspiLock;

// A call that gets no answer within this time fails; an application that hangs costs auto-type at most a few of them.
constexpr int callTimeoutMilliseconds = 3000;
// Bounds of one search for the focused element, for very large trees and slow applications.
constexpr int searchLimit = 3000;
constexpr auto searchTime = std::chrono::seconds(4);

struct Unref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// Catches a call's error, which only says the call failed (the answer is then the function's default).
struct Failure {
    GError* error = nullptr;
    ~Failure() { g_clear_error(&error); }
    GError** operator&() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether the session offers a bus through which the accessibility bus is found. Without one libdbus would start a
// bus of its own for the display (its "autolaunch"), which is not ours to start.
bool sessionHasBus() {
    if (isSet("AT_SPI_BUS_ADDRESS") || isSet("DBUS_SESSION_BUS_ADDRESS")) return true;
    if (!isSet("XDG_RUNTIME_DIR")) return false;
    struct stat status {};
    const std::string bus = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
    return stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Connects once, on the first use; false for good when there is no accessibility bus.
bool connected() {
    static const bool connection = [] {
        if (!sessionHasBus() || atspi_init() > 1) return false;
        // A context nobody else turns (it lives as long as the connection, that is, the process).
        atspi_set_main_context(g_main_context_new());
        atspi_set_timeout(callTimeoutMilliseconds, -1);
        return true;
    }();
    return connection;
}

bool hasState(AtspiStateSet* states, AtspiStateType state) { return states && atspi_state_set_contains(states, state); }

Ref<AtspiAccessible> applicationWithProcess(int64_t processID) {
    if (processID <= 0 || !connected()) return nullptr;
    const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    Failure countFailure;
    const int count = atspi_accessible_get_child_count(desktop.get(), &countFailure);
    for (int index = 0; index < count; ++index) {
        Failure failure;
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), index, &failure));
        if (!application) continue;
        Failure processFailure;
        if (int64_t(atspi_accessible_get_process_id(application.get(), &processFailure)) == processID &&
            !processFailure) {
            // States and children change without the events libatspi would need to keep a cache right (its context
            // is not turned between calls): ask every time.
            atspi_accessible_set_cache_mask(application.get(), ATSPI_CACHE_NONE);
            return application;
        }
    }
    return nullptr;
}

std::vector<Ref<AtspiAccessible>> childrenOf(AtspiAccessible* element) {
    std::vector<Ref<AtspiAccessible>> children;
    Failure countFailure;
    const int count = atspi_accessible_get_child_count(element, &countFailure);
    for (int index = 0; index < count && index < searchLimit; ++index) {
        Failure failure;
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, index, &failure))
            children.emplace_back(child);
    }
    return children;
}

// Depth first through the showing elements, the application's active windows first (another window of it may still
// name an element it focused before).
Ref<AtspiAccessible> focusedWithin(AtspiAccessible* application) {
    const auto deadline = std::chrono::steady_clock::now() + searchTime;
    std::vector<Ref<AtspiAccessible>> active;
    std::vector<Ref<AtspiAccessible>> inactive;
    for (Ref<AtspiAccessible>& window : childrenOf(application)) {
        const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(window.get()));
        (hasState(states.get(), ATSPI_STATE_ACTIVE) ? active : inactive).push_back(std::move(window));
    }
    std::vector<Ref<AtspiAccessible>> pending;  // a stack: the last is searched first
    for (auto* windows : {&inactive, &active}) {
        for (auto it = windows->rbegin(); it != windows->rend(); ++it) pending.push_back(std::move(*it));
    }

    for (int visited = 0; !pending.empty() && visited < searchLimit; ++visited) {
        if (std::chrono::steady_clock::now() > deadline) return nullptr;
        Ref<AtspiAccessible> element = std::move(pending.back());
        pending.pop_back();
        const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element.get()));
        if (!hasState(states.get(), ATSPI_STATE_SHOWING) || hasState(states.get(), ATSPI_STATE_DEFUNCT)) continue;
        if (hasState(states.get(), ATSPI_STATE_FOCUSED)) return element;
        // Lists and tables that manage their descendants make them on demand, and focus stays with the container.
        if (hasState(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
        std::vector<Ref<AtspiAccessible>> children = childrenOf(element.get());
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
    }
    return nullptr;
}

AccessibleElement::Role roleOf(AtspiRole role) {
    using Role = AccessibleElement::Role;
    switch (role) {
        case ATSPI_ROLE_TEXT:
            return Role::text;
        case ATSPI_ROLE_PASSWORD_TEXT:
            return Role::passwordText;
        case ATSPI_ROLE_ENTRY:
            return Role::entry;
        case ATSPI_ROLE_COMBO_BOX:
            return Role::comboBox;
        case ATSPI_ROLE_TERMINAL:
            return Role::terminal;
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_LABEL:
            return Role::staticText;
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
            return Role::document;
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_GROUPING:
            return Role::group;
        default:
            return Role::other;
    }
}

// The text of a text interface, wiped before libatspi's copy is freed.
std::optional<std::string> textOf(AtspiText* text) {
    Failure countFailure;
    const int count = atspi_text_get_character_count(text, &countFailure);
    if (countFailure || count < 0) return std::nullopt;
    Failure failure;
    gchar* content = atspi_text_get_text(text, 0, count, &failure);
    if (failure || !content) {
        g_free(content);
        return std::nullopt;
    }
    std::string result(content);
    sodium_memzero(content, std::strlen(content));
    g_free(content);
    return result;
}

class AtSpiElement : public AccessibleElement {
  public:
    explicit AtSpiElement(Ref<AtspiAccessible> element) : element_(std::move(element)) {}
    ~AtSpiElement() override {
        const std::lock_guard lock(atspiLock);
        element_.reset();
    }

    Traits traits() override {
        const std::lock_guard lock(atspiLock);
        Traits traits;
        Failure roleFailure;
        const AtspiRole role = atspi_accessible_get_role(element_.get(), &roleFailure);
        if (!roleFailure) traits.role = roleOf(role);
        const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element_.get()));
        const Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(element_.get()));
        traits.editable = editable && hasState(states.get(), ATSPI_STATE_EDITABLE);
        const Ref<AtspiText> text(atspi_accessible_get_text_iface(element_.get()));
        traits.hasText = text != nullptr;
        if (text) {
            Failure caretFailure;
            traits.hasCaret = atspi_text_get_caret_offset(text.get(), &caretFailure) >= 0 && !caretFailure;
        }
        return traits;
    }

    bool setText(const std::string& text) override {
        const std::lock_guard lock(atspiLock);
        const Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(element_.get()));
        if (!editable) return false;
        Failure failure;
        return atspi_editable_text_set_text_contents(editable.get(), text.c_str(), &failure) && !failure;
    }

    std::optional<std::string> text() override {
        const std::lock_guard lock(atspiLock);
        const Ref<AtspiText> text(atspi_accessible_get_text_iface(element_.get()));
        if (!text) return std::nullopt;
        return textOf(text.get());
    }

  private:
    Ref<AtspiAccessible> element_;
};

}  // namespace

DesktopAccessibility& DesktopAccessibility::shared() {
    static DesktopAccessibility accessibility;
    return accessibility;
}

bool DesktopAccessibility::exposes(int64_t processID) {
    const std::lock_guard lock(atspiLock);
    return applicationWithProcess(processID) != nullptr;
}

std::unique_ptr<AccessibleElement> DesktopAccessibility::focusedElement(int64_t processID) {
    const std::lock_guard lock(atspiLock);
    const Ref<AtspiAccessible> application = applicationWithProcess(processID);
    if (!application) return nullptr;
    Ref<AtspiAccessible> focused = focusedWithin(application.get());
    if (!focused) return nullptr;
    return std::make_unique<AtSpiElement>(std::move(focused));
}

}  // namespace drovane
