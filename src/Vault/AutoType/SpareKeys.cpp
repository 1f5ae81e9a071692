#include "AutoType/SpareKeys.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "AutoType/LentKeysRecord.h"
#include "Platform/X11Connection.h"

namespace drovane {
namespace {

constexpr SpareKeys::Symbols emptyKey = {NoSymbol, NoSymbol};

// What the program has lent, for the whole program: each key with the windows that hold it back, the keys the typing
// under way goes on using, and where it is all written down for a later run.
struct Lent {
    std::mutex mutex;
    LentKeysRecord::Keys keys;
    std::set<KeyCode> typing;
    std::optional<LentKeysRecord> record;  // made with the display's name on first use
};

Lent& lent() {
    static Lent* instance = new Lent;  // never destroyed: a typing may still run when the program ends
    return *instance;
}

LentKeysRecord& recordFor(Lent& state, X11Connection& connection) {
    if (!state.record) state.record.emplace(DisplayString(connection.display()));
    return *state.record;
}

void wipe(std::map<KeyCode, SpareKeys::Symbols>& keys) {
    for (auto& [key, symbols] : keys) sodium_memzero(symbols.data(), sizeof symbols);
    keys.clear();
}

void forget(Lent& state, KeyCode key) {
    auto found = state.keys.find(key);
    if (found == state.keys.end()) return;
    sodium_memzero(found->second.symbols.data(), sizeof found->second.symbols);
    state.keys.erase(found);
    state.typing.erase(key);
}

// Holds every other client of the X server back while it lives, so that what this connection reads of the map is
// still so when it changes it: no other program can take a key between the look and the change.
class ServerGrab {
  public:
    explicit ServerGrab(X11Connection& connection) : connection_(connection) { XGrabServer(connection.display()); }
    ~ServerGrab() {
        XUngrabServer(connection_.display());
        XFlush(connection_.display());
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

  private:
    X11Connection& connection_;
};

// The symbols of every key of the map as the server has them now.
class MapNow {
  public:
    explicit MapNow(Display* display) {
        XDisplayKeycodes(display, &first_, &last_);
        rows_ = XGetKeyboardMapping(display, KeyCode(first_), last_ - first_ + 1, &perKey_);
    }
    ~MapNow() {
        if (rows_) XFree(rows_);
    }
    MapNow(const MapNow&) = delete;
    MapNow& operator=(const MapNow&) = delete;

    bool isEmpty(KeyCode key) const {
        const KeySym* symbols = row(key);
        return symbols && std::all_of(symbols, symbols + perKey_, [](KeySym s) { return s == NoSymbol; });
    }
    // Whether `key` carries exactly `symbols` and nothing else (the server repeats a key's one group in the second
    // group's places).
    bool carriesExactly(KeyCode key, const SpareKeys::Symbols& symbols) const {
        const KeySym* now = row(key);
        if (!now || perKey_ < 2 || now[0] != symbols[0] || now[1] != symbols[1]) return false;
        for (int i = 2; i < perKey_; ++i) {
            if (now[i] != NoSymbol && !(i < 4 && now[i] == now[i - 2])) return false;
        }
        return true;
    }

  private:
    const KeySym* row(KeyCode key) const {
        if (!rows_ || key < first_ || key > last_) return nullptr;
        return rows_ + (key - first_) * perKey_;
    }
    int first_ = 0, last_ = -1, perKey_ = 0;
    KeySym* rows_ = nullptr;
};

// Gives each key its symbols with one change of the map per run of consecutive keycodes, so that no other key changes.
bool write(X11Connection& connection, const std::map<KeyCode, SpareKeys::Symbols>& keys) {
    std::vector<KeySym> run;
    run.reserve(keys.size() * 2);  // never moved, so that the one buffer wiped below held every symbol
    for (auto key = keys.begin(); key != keys.end();) {
        const KeyCode first = key->first;
        run.clear();
        for (; key != keys.end() && key->first == first + run.size() / 2; ++key)
            run.insert(run.end(), key->second.begin(), key->second.end());
        XChangeKeyboardMapping(connection.display(), first, 2, run.data(), int(run.size() / 2));
    }
    sodium_memzero(run.data(), run.size() * sizeof(KeySym));
    return connection.sync();
}

// The X server hands a gone window's id to a later window (a program started next often gets the same one), so a
// window that may still read lent keys is marked with this property, which goes with it: an id whose window lacks
// it names another window, and that one never saw the keys.
constexpr const char* holderMark = "_DROVANE_MAY_HOLD_LENT_KEYS";

void markAsHolder(X11Connection& connection, uint64_t window) {
    const long mark = 1;
    XChangeProperty(connection.display(), Window(window), Atom(connection.atom(holderMark)), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&mark), 1);
    connection.sync();  // a window gone meanwhile holds nothing back
}

bool mayStillHold(X11Connection& connection, uint64_t window) {
    return !connection.longProperty(window, holderMark, XA_CARDINAL).empty();
}

// Empties the keys that no window holds back and the typing under way does not use, each only while it still
// carries exactly what was put on it, and writes down what stays lent; the caller holds the lock.
bool releaseUnheld(X11Connection& connection, Lent& state) {
    std::vector<KeyCode> unheld;
    for (const auto& [key, lentKey] : state.keys) {
        if (lentKey.holders.empty() && !state.typing.count(key)) unheld.push_back(key);
    }
    if (unheld.empty()) return true;
    std::map<KeyCode, SpareKeys::Symbols> emptied;
    bool written = false;
    {
        const ServerGrab grab(connection);
        const MapNow now(connection.display());
        for (KeyCode key : unheld) {
            if (now.carriesExactly(key, state.keys.at(key).symbols)) emptied.emplace(key, emptyKey);
            forget(state, key);  // emptied, or another program's now
        }
        written = write(connection, emptied);
    }
    connection.sync();
    recordFor(state, connection).write(state.keys);
    return written;
}

// Takes over what runs of the program that have ended left lent on this display; the caller holds the lock.
void takeOverEndedRuns(X11Connection& connection, Lent& state) {
    LentKeysRecord& record = recordFor(state, connection);
    LentKeysRecord::Ended ended = record.takeEnded();
    if (ended.empty()) return;
    for (auto& [key, endedKey] : ended.keys) {
        // A key this run has lent since is this run's: what the ended one said of it is out of date.
        state.keys.try_emplace(key, endedKey);
        sodium_memzero(endedKey.symbols.data(), sizeof endedKey.symbols);
    }
    // Removed only once this run's record holds what they said, so that a crash now loses nothing.
    if (record.write(state.keys)) ended.remove();
}

}  // namespace

SpareKeys::Symbols SpareKeys::symbolsFor(KeySym symbol) {
    KeySym lower = symbol, upper = symbol;
    XConvertCase(symbol, &lower, &upper);
    return lower != upper ? Symbols{lower, upper} : Symbols{symbol, symbol};
}

bool SpareKeys::releaseLeftovers(X11Connection& connection) {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    takeOverEndedRuns(connection, state);
    std::set<uint64_t> holders;
    for (const auto& [key, lentKey] : state.keys) holders.insert(lentKey.holders.begin(), lentKey.holders.end());
    for (uint64_t window : holders) {
        if (mayStillHold(connection, window)) continue;
        for (auto& [key, lentKey] : state.keys) lentKey.holders.erase(window);
    }
    return releaseUnheld(connection, state);
}

void SpareKeys::readBy(uint64_t window) {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    for (auto& [key, lentKey] : state.keys) lentKey.holders.erase(window);
}

SpareKeys::SpareKeys(X11Connection& connection, XkbDescPtr map, uint64_t target)
    : connection_(connection), target_(target) {
    for (int key = map->min_key_code; key <= map->max_key_code; ++key) {
        if (XkbKeyNumGroups(map, key) == 0 && map->map->modmap[key] == 0) keys_.push_back(KeyCode(key));
    }
}

SpareKeys::~SpareKeys() {
    if (!settled_) leaveFor();
}

void SpareKeys::markTarget() {
    if (targetMarked_) return;
    markAsHolder(connection_, target_);
    targetMarked_ = true;
}

KeyCode SpareKeys::keyFor(KeySym symbol) const {
    for (const auto& [key, symbols] : carried_) {
        if (symbols[0] == symbol || symbols[1] == symbol) return key;
    }
    return 0;
}

bool SpareKeys::typesOnLent(KeyCode key) {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    auto found = state.keys.find(key);
    if (found == state.keys.end()) return false;
    // Written down before the key goes out: a run that ends now leaves the target holding it back.
    if (found->second.holders.insert(target_).second) {
        markTarget();
        if (state.record) state.record->write(state.keys);
    }
    return true;
}

bool SpareKeys::carry(const std::vector<Symbols>& wanted) {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    std::map<KeyCode, Symbols> changes;
    bool written = false;
    {
        const ServerGrab grab(connection_);
        const MapNow now(connection_.display());
        // Keys another program has taken since the map was read are not spare any more.
        std::erase_if(keys_, [&](KeyCode key) {
            const auto carried = carried_.find(key);
            const bool taken =
                carried == carried_.end() ? !now.isEmpty(key) : !now.carriesExactly(key, carried->second);
            if (taken && carried != carried_.end()) {
                sodium_memzero(carried->second.data(), sizeof carried->second);
                carried_.erase(carried);
                forget(state, key);
            }
            return taken;
        });
        const auto isWanted = [&](const Symbols& symbols) {
            return std::find(wanted.begin(), wanted.end(), symbols) != wanted.end();
        };
        const auto isCarried = [&](const Symbols& symbols) {
            return std::any_of(carried_.begin(), carried_.end(),
                               [&](const auto& key) { return key.second == symbols; });
        };
        // Empty keys first, then keys whose symbols are no longer wanted.
        std::vector<KeyCode> free;
        for (KeyCode key : keys_) {
            if (!carried_.count(key)) free.push_back(key);
        }
        for (const auto& [key, symbols] : carried_) {
            if (!isWanted(symbols)) free.push_back(key);
        }
        auto nextFree = free.begin();
        for (const Symbols& symbols : wanted) {
            if (!isCarried(symbols) && nextFree != free.end()) changes.emplace(*nextFree++, symbols);
        }
        // Written down before the map changes, so that a run that ends at any moment leaves nothing unrecorded.
        if (!changes.empty()) markTarget();
        for (const auto& [key, symbols] : changes) {
            carried_[key] = symbols;
            state.keys[key] = LentKeysRecord::Key{symbols, {target_}};
            state.typing.insert(key);
        }
        recordFor(state, connection_).write(state.keys);
        written = write(connection_, changes);
    }
    connection_.sync();
    wipe(changes);
    return written;
}

bool SpareKeys::release() {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    for (auto& [key, lentKey] : state.keys) lentKey.holders.erase(target_);
    for (const auto& [key, symbols] : carried_) state.typing.erase(key);
    wipe(carried_);
    settled_ = true;
    return releaseUnheld(connection_, state);
}

void SpareKeys::leaveFor() {
    Lent& state = lent();
    std::lock_guard lock(state.mutex);
    for (const auto& [key, symbols] : carried_) state.typing.erase(key);
    wipe(carried_);
    settled_ = true;
}

}  // namespace drovane
