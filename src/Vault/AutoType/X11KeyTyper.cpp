#include "AutoType/X11KeyTyper.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sodium.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <map>
#include <optional>

#include "AutoType/AutoTypeError.h"
#include "AutoType/SpareKeys.h"
#include "AutoType/WindowPing.h"
#include "Platform/X11Connection.h"

namespace drovane {
namespace {

const char* const tooFewFreeKeys = "the keyboard map has too few free keys for the characters of this value";
const char* const notConfirmed =
    "the application did not show that it had read the keys typed so far, so typing stopped before the end of the "
    "value. Clear the field before trying again.";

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

    std::unique_ptr<SpareKeys> spareKeys;
    bool answersPing = false;
    std::chrono::milliseconds answerBound{0};
    bool silent = false;  // the target left a ping unanswered
    // Whether keys were typed on lent keys since the target last showed it had read its keys.
    bool typedSinceConfirmed = false;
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

    // Waits until the target shows that it has read every key sent so far; throws when it does not.
    void confirmTarget() {
        XSync(display, False);
        if (silent || !answersPing || !WindowPing::roundTrip(*connection, target, answerBound)) {
            silent = true;
            throw AutoTypeError::failed(notConfirmed);
        }
        typedSinceConfirmed = false;
        SpareKeys::readBy(target);
    }

    bool inOwnMap(KeySym symbol) const {
        auto found = ownStrokes.find(symbol);
        return found != ownStrokes.end() && found->second;
    }

    // What the characters from `from` on need on spare keys, in order and without repeats; at most `limit` entries.
    std::vector<SpareKeys::Symbols> missingFrom(size_t from, size_t limit) const {
        std::vector<SpareKeys::Symbols> missing;
        for (size_t i = from; i < keysyms.size() && missing.size() < limit; ++i) {
            for (KeySym symbol : keysyms[i]) {
                const SpareKeys::Symbols symbols = SpareKeys::symbolsFor(symbol);
                if (!inOwnMap(symbol) && missing.size() < limit &&
                    std::find(missing.begin(), missing.end(), symbols) == missing.end())
                    missing.push_back(symbols);
            }
        }
        return missing;
    }

    // Puts the missing symbols of the characters from `from` on onto the spare keys, as many as fit, in one change of
    // the map made before the keys that use it are sent. A lent key changes only once the target has read it.
    void lendSpareKeys(size_t from) {
        if (typedSinceConfirmed) confirmTarget();
        std::vector<SpareKeys::Symbols> missing = missingFrom(from, spareKeys->size());
        const bool carried = spareKeys->carry(missing);
        sodium_memzero(missing.data(), missing.size() * sizeof(SpareKeys::Symbols));
        if (!carried) throw AutoTypeError::failed("the keyboard map cannot be changed");
        readMap();
    }

    // The stroke that types `symbol` of character number `character`, lending spare keys when it needs them.
    Stroke strokeToType(KeySym symbol, size_t character) {
        if (const auto& own = ownStrokes.at(symbol)) return *own;
        if (!spareKeys->keyFor(symbol)) lendSpareKeys(character);
        // Another program may have taken spare keys since the map was read.
        const KeyCode lentKey = spareKeys->keyFor(symbol);
        if (!lentKey) throw AutoTypeError::failed(tooFewFreeKeys);
        if (const auto stroke = strokeFor(symbol, lentKey)) return *stroke;
        throw AutoTypeError::failed("the keyboard map did not take a character");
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

void X11KeyTyper::giveBackLentKeys() {
    const auto connection = X11Connection::open();
    if (connection && displayTakesTypedKeys(connection->display())) SpareKeys::releaseLeftovers(*connection);
}

X11KeyTyper::X11KeyTyper(const std::vector<std::u32string>& characters, uint64_t targetWindow,
                         std::chrono::milliseconds answerBound)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.answerBound = answerBound;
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

    SpareKeys::releaseLeftovers(*s.connection);
    s.readMap();
    s.readState();
    s.findModifierKeys();
    s.spareKeys = std::make_unique<SpareKeys>(*s.connection, s.map, targetWindow);
    for (const auto& symbols : s.keysyms) {
        for (KeySym symbol : symbols) {
            auto [entry, added] = s.ownStrokes.emplace(symbol, std::nullopt);
            if (added) entry->second = s.strokeFor(symbol);
        }
    }
    // A window that answers no pings never shows that it has read a key, so no lent key may change while typing
    // into it: what the value lacks must fit onto the spare keys at once.
    s.answersPing = WindowPing::isAnswered(*s.connection, s.target);
    const size_t spare = s.spareKeys->size();
    const size_t missing = s.missingFrom(0, spare + 1).size();
    if (missing > 0 && (spare == 0 || (missing > spare && !s.answersPing))) throw AutoTypeError::failed(tooFewFreeKeys);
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
    // Every key of the character is found before the first is sent, so that a stop leaves no half character.
    std::vector<Stroke> strokes;
    for (KeySym symbol : s.keysyms[s.next]) strokes.push_back(s.strokeToType(symbol, s.next));
    for (const Stroke& stroke : strokes) {
        s.typedSinceConfirmed |= s.spareKeys->typesOnLent(stroke.keycode);
        s.type(stroke);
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
    if (s.typedSinceConfirmed) {
        try {
            s.confirmTarget();
        } catch (const AutoTypeError&) {
            // The keys typed stay as they are, so that the target reads them as sent whenever it reads them.
            s.spareKeys->leaveFor();
            return;
        }
    }
    if (!s.spareKeys->release()) throw AutoTypeError::failed("the keyboard map cannot be restored");
}

}  // namespace drovane
