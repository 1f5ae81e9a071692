#include "AutoType/X11KeyTyper.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sodium.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "AutoType/AutoTypeError.h"
#include "Platform/X11Connection.h"

namespace drovane {
namespace {

using Clock = std::chrono::steady_clock;

// How long a window that answers pings may take to answer, and the pause given to one that does not.
constexpr auto pingTimeout = std::chrono::seconds(2);
constexpr auto pauseWithoutPing = std::chrono::milliseconds(150);

// A key press that yields one keysym: the keycode and the modifiers to hold down with it.
struct Stroke {
    KeyCode keycode = 0;
    unsigned modifiers = 0;
};

// The keysym that types `c`; 0 when none does.
KeySym keysymFor(char32_t c) {
    if (c == '\n' || c == '\r') return XK_Return;
    if (c == '\t') return XK_Tab;
    if (!X11KeyTyper::canType(c)) return 0;
    return xkb_utf32_to_keysym(c);
}

bool displayTakesTypedKeys(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
    int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    return XTestQueryExtension(display, &event, &error, &major, &minor) &&
           XkbQueryExtension(display, &opcode, &event, &error, &xkbMajor, &xkbMinor);
}

}  // namespace

struct X11KeyTyper::State {
    std::unique_ptr<X11Connection> connection;
    Display* display = nullptr;
    Window target = 0;
    XkbDescPtr map = nullptr;
    unsigned lockedModifiers = 0;
    int group = 0;
    // The key to hold for each modifier typing may use: Shift, and the modifiers of the third and fifth levels.
    std::map<unsigned, KeyCode> modifierKeys;

    std::vector<std::vector<KeySym>> keysyms;  // per character
    size_t next = 0;
    // How the keyboard's own keys type each symbol, as found before any change; none for a missing symbol.
    std::map<KeySym, std::optional<Stroke>> ownStrokes;

    std::vector<KeyCode> spareKeys;         // keycodes without symbols, in the order they are used
    std::map<KeySym, KeyCode> onSpareKeys;  // what the spare keys carry now
    size_t spareKeysUsed = 0;               // how many spare keys have ever carried something
    bool typedOnSpareKeys = false;          // since they were last given symbols
    bool finished = false;

    ~State() {
        if (map) XkbFreeKeyboard(map, 0, True);
        for (auto& symbols : keysyms) sodium_memzero(symbols.data(), symbols.size() * sizeof(KeySym));
    }

    void readMap() {
        if (map) XkbFreeKeyboard(map, 0, True);
        map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
        if (!map) throw AutoTypeError::failed("the keyboard map cannot be read");
    }

    void readState() {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        lockedModifiers = state.locked_mods;
        group = state.group;
    }

    void findModifierKeys() {
        XModifierKeymap* modifiers = XGetModifierMapping(display);
        if (!modifiers) return;
        for (int index = 0; index < 8; ++index) {
            for (int slot = 0; slot < modifiers->max_keypermod; ++slot) {
                const KeyCode key = modifiers->modifiermap[index * modifiers->max_keypermod + slot];
                if (key == 0 || XkbKeyNumGroups(map, key) == 0) continue;
                const KeySym symbol = XkbKeySymEntry(map, key, 0, 0);
                const bool usable = index == ShiftMapIndex
                                        ? (symbol == XK_Shift_L || symbol == XK_Shift_R)
                                        : (symbol == XK_ISO_Level3_Shift || symbol == XK_ISO_Level5_Shift);
                if (usable) {
                    modifierKeys.emplace(1u << index, key);
                    break;
                }
            }
        }
        XFreeModifiermap(modifiers);
    }

    int groupOf(KeyCode key) const {
        const int groups = XkbKeyNumGroups(map, key);
        if (group < groups) return group;
        const unsigned char info = XkbKeyGroupInfo(map, key);
        switch (XkbOutOfRangeGroupAction(info)) {
            case XkbClampIntoRange:
                return groups - 1;
            case XkbRedirectIntoRange: {
                const int redirect = XkbOutOfRangeGroupNumber(info);
                return redirect < groups ? redirect : 0;
            }
            default:
                return group % groups;
        }
    }

    // The level a key's type gives for the modifiers in effect.
    static int levelFor(const XkbKeyTypeRec& type, unsigned modifiers) {
        const unsigned relevant = modifiers & type.mods.mask;
        for (int i = 0; i < type.map_count; ++i) {
            const XkbKTMapEntryRec& entry = type.map[i];
            if (entry.active && entry.mods.mask == relevant) return entry.level;
        }
        return 0;
    }

    // The fewest modifiers to hold so that `key` gives `symbol` from `level` with the locked modifiers as they are.
    // A Lock that the key's type leaves alone makes clients capitalise the symbol, so it must have no capital.
    std::optional<unsigned> modifiersFor(KeyCode key, int keyGroup, int level, KeySym symbol) const {
        const XkbKeyTypeRec& type = *XkbKeyKeyType(map, key, keyGroup);
        unsigned pressable = 0;
        for (const auto& [modifier, _] : modifierKeys) pressable |= modifier;
        pressable &= type.mods.mask;
        KeySym lower = symbol, upper = symbol;
        XConvertCase(symbol, &lower, &upper);
        std::optional<unsigned> best;
        // Every subset of the pressable modifiers, the empty one included.
        for (unsigned subset = pressable;; subset = (subset - 1) & pressable) {
            const unsigned modifiers = lockedModifiers | subset;
            const bool capitalised = (modifiers & LockMask) && !(type.mods.mask & LockMask) && upper != symbol;
            if (levelFor(type, modifiers) == level && !capitalised &&
                (!best || std::popcount(subset) < std::popcount(*best)))
                best = subset;
            if (subset == 0) break;
        }
        return best;
    }

    // The stroke that gives `symbol` on `key` alone, or on the keyboard's best key for it (`key` 0).
    std::optional<Stroke> strokeFor(KeySym symbol, int onlyKey = 0) const {
        std::optional<Stroke> best;
        const int first = onlyKey ? onlyKey : map->min_key_code, last = onlyKey ? onlyKey : map->max_key_code;
        for (int key = first; key <= last; ++key) {
            if (XkbKeyNumGroups(map, key) == 0) continue;
            const int keyGroup = groupOf(KeyCode(key));
            for (int level = 0; level < XkbKeyGroupWidth(map, key, keyGroup); ++level) {
                if (XkbKeySymEntry(map, key, level, keyGroup) != symbol) continue;
                const auto modifiers = modifiersFor(KeyCode(key), keyGroup, level, symbol);
                if (modifiers && (!best || std::popcount(*modifiers) < std::popcount(best->modifiers)))
                    best = Stroke{KeyCode(key), *modifiers};
            }
        }
        return best;
    }

    void findSpareKeys() {
        for (int key = map->min_key_code; key <= map->max_key_code; ++key) {
            if (XkbKeyNumGroups(map, key) == 0 && map->map->modmap[key] == 0) spareKeys.push_back(KeyCode(key));
        }
    }

    void send(KeyCode key, bool down) {
        if (!XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime))
            throw AutoTypeError::failed("event creation");
    }

    void type(const Stroke& stroke) {
        std::vector<KeyCode> held;
        for (const auto& [modifier, key] : modifierKeys) {
            if (stroke.modifiers & modifier) held.push_back(key);
        }
        for (KeyCode key : held) send(key, true);
        send(stroke.keycode, true);
        send(stroke.keycode, false);
        for (auto key = held.rbegin(); key != held.rend(); ++key) send(*key, false);
    }

    // Returns once the target has handled every event sent to it before this call.
    void waitForTarget() {
        XSync(display, False);
        const auto protocols = connection->longProperty(target, "WM_PROTOCOLS", XA_ATOM);
        const uint64_t ping = connection->atom("_NET_WM_PING");
        if (std::find(protocols.begin(), protocols.end(), ping) == protocols.end()) {
            std::this_thread::sleep_for(pauseWithoutPing);
            return;
        }
        // The answer comes back to the root window, where our connection listens while it waits. Toolkits differ in
        // the mask they send it with (GTK the substructure, Qt the structure of the root), so both are selected.
        XSelectInput(display, connection->root(), StructureNotifyMask | SubstructureNotifyMask);
        static std::atomic<long> tokens = 0;
        const long ourToken = ++tokens;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = target;
        request.xclient.message_type = connection->atom("WM_PROTOCOLS");
        request.xclient.format = 32;
        request.xclient.data.l[0] = long(ping);
        request.xclient.data.l[1] = ourToken;
        request.xclient.data.l[2] = long(target);
        XSendEvent(display, target, False, NoEventMask, &request);
        XFlush(display);
        const auto deadline = Clock::now() + pingTimeout;
        bool answered = false;
        while (!answered && Clock::now() < deadline) {
            while (!answered && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == ClientMessage && event.xclient.data.l[0] == long(ping) &&
                           event.xclient.data.l[1] == ourToken && Window(event.xclient.data.l[2]) == target;
            }
            if (answered) break;
            pollfd waiting{ConnectionNumber(display), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            poll(&waiting, 1, int(std::max<int64_t>(left.count(), 0)));
        }
        XSelectInput(display, connection->root(), NoEventMask);
        connection->sync();  // a target that has gone leaves an error behind
    }

    void setSpareKey(KeyCode key, KeySym symbol) {
        // A letter with a capital gets both, as a letter key has, so that the server gives the key a type that
        // takes Caps Lock into account; any other symbol sits on both levels, out of reach of Shift.
        KeySym lower = symbol, upper = symbol;
        XConvertCase(symbol, &lower, &upper);
        KeySym symbols[2] = {symbol, symbol};
        if (lower != upper) symbols[0] = lower, symbols[1] = upper;
        XChangeKeyboardMapping(display, key, 2, symbols, 1);
    }

    // Puts `first`, then the missing symbols of the characters from `from` on in order, onto the spare keys, as many
    // as fit.
    void fillSpareKeys(KeySym first, size_t from) {
        if (typedOnSpareKeys) waitForTarget();
        onSpareKeys.clear();
        auto add = [&](KeySym symbol) {
            if (onSpareKeys.size() == spareKeys.size() || onSpareKeys.count(symbol) || inOwnMap(symbol)) return;
            const KeyCode key = spareKeys[onSpareKeys.size()];
            onSpareKeys.emplace(symbol, key);
            setSpareKey(key, symbol);
        };
        add(first);
        for (size_t i = from; i < keysyms.size(); ++i) {
            for (KeySym symbol : keysyms[i]) add(symbol);
        }
        spareKeysUsed = std::max(spareKeysUsed, onSpareKeys.size());
        typedOnSpareKeys = false;
        if (!connection->sync()) throw AutoTypeError::failed("the keyboard map cannot be changed");
        readMap();
    }

    bool inOwnMap(KeySym symbol) const {
        auto found = ownStrokes.find(symbol);
        return found != ownStrokes.end() && found->second;
    }

    Stroke strokeOnSpareKey(KeySym symbol, size_t character) {
        if (!onSpareKeys.count(symbol)) fillSpareKeys(symbol, character);
        if (const auto stroke = strokeFor(symbol, onSpareKeys.at(symbol))) return *stroke;
        throw AutoTypeError::failed("the keyboard map did not take a character");
    }

    void restoreSpareKeys() {
        if (spareKeysUsed == 0) return;
        if (typedOnSpareKeys) waitForTarget();
        for (size_t i = 0; i < spareKeysUsed; ++i) setSpareKey(spareKeys[i], NoSymbol);
        spareKeysUsed = 0;
        onSpareKeys.clear();
        typedOnSpareKeys = false;
        if (!connection->sync()) throw AutoTypeError::failed("the keyboard map cannot be restored");
    }
};

bool X11KeyTyper::canType(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r') return true;
    return c >= 0x20 && !(c >= 0x7f && c < 0xa0);
}

bool X11KeyTyper::isAvailable() {
    const auto connection = X11Connection::open();
    return connection && displayTakesTypedKeys(connection->display());
}

X11KeyTyper::X11KeyTyper(const std::vector<std::u32string>& characters, uint64_t targetWindow)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.connection = X11Connection::open();
    if (!s.connection || !displayTakesTypedKeys(s.connection->display())) throw AutoTypeError::notTrusted();
    s.display = s.connection->display();
    s.target = Window(targetWindow);

    for (const std::u32string& character : characters) {
        std::vector<KeySym> symbols;
        for (size_t i = 0; i < character.size(); ++i) {
            if (character[i] == '\n' && i > 0 && character[i - 1] == '\r') continue;  // "\r\n" is one Return
            const KeySym symbol = keysymFor(character[i]);
            if (symbol == 0) throw AutoTypeError::failed("the value holds a character that cannot be typed");
            symbols.push_back(symbol);
        }
        s.keysyms.push_back(std::move(symbols));
    }

    s.readMap();
    s.readState();
    s.findModifierKeys();
    s.findSpareKeys();
    bool needsSpareKey = false;
    for (const auto& symbols : s.keysyms) {
        for (KeySym symbol : symbols) {
            auto [entry, added] = s.ownStrokes.emplace(symbol, std::nullopt);
            if (added) entry->second = s.strokeFor(symbol);
            needsSpareKey |= !entry->second;
        }
    }
    if (needsSpareKey && s.spareKeys.empty())
        throw AutoTypeError::failed("the keyboard map has no free key for some characters");
}

X11KeyTyper::~X11KeyTyper() {
    try {
        finish();
    } catch (const AutoTypeError&) {
    }
}

bool X11KeyTyper::keyboardHeldElsewhere() {
    State& s = *state_;
    const int result = XGrabKeyboard(s.display, s.connection->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(s.display, CurrentTime);
    s.connection->sync();
    return result == AlreadyGrabbed || result == GrabFrozen;
}

void X11KeyTyper::releaseHeldModifiers() {
    State& s = *state_;
    char down[32] = {};
    XQueryKeymap(s.display, down);
    for (int key = s.map->min_key_code; key <= s.map->max_key_code; ++key) {
        const bool isDown = down[key / 8] & (1 << (key % 8));
        if (isDown && s.map->map->modmap[key] != 0) s.send(KeyCode(key), false);
    }
    s.connection->sync();
    s.readState();
}

bool X11KeyTyper::typeNext() {
    State& s = *state_;
    if (s.next == s.keysyms.size()) return false;
    for (KeySym symbol : s.keysyms[s.next]) {
        if (const auto& own = s.ownStrokes.at(symbol)) {
            s.type(*own);
        } else {
            s.type(s.strokeOnSpareKey(symbol, s.next));
            s.typedOnSpareKeys = true;
        }
    }
    XFlush(s.display);
    ++s.next;
    return true;
}

size_t X11KeyTyper::typedCount() const { return state_->next; }

void X11KeyTyper::finish() {
    State& s = *state_;
    if (s.finished) return;
    s.finished = true;
    XSync(s.display, False);
    s.restoreSpareKeys();
}

}  // namespace drovane
