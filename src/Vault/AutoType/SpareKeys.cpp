#include "AutoType/SpareKeys.h"

#include <X11/Xutil.h>
#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "Platform/X11Connection.h"

namespace drovane {
namespace {

constexpr SpareKeys::Symbols emptyKey = {NoSymbol, NoSymbol};

// Keys left lent after typing, and the windows that may not have read them yet.
struct Leftovers {
    std::mutex mutex;
    std::map<KeyCode, SpareKeys::Symbols> keys;
    std::set<uint64_t> heldBy;
};

Leftovers& leftovers() {
    static Leftovers* instance = new Leftovers;  // never destroyed: a typing may still run when the program ends
    return *instance;
}

void wipe(std::map<KeyCode, SpareKeys::Symbols>& keys) {
    for (auto& [key, symbols] : keys) sodium_memzero(symbols.data(), sizeof symbols);
    keys.clear();
}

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

bool windowExists(X11Connection& connection, uint64_t window) {
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(connection.display(), Window(window), &attributes);
    return connection.sync() && found;
}

// Whether `key` still carries what we put on it: a key the map has since given other symbols (another layout) is not
// ours to empty.
bool stillCarries(X11Connection& connection, KeyCode key, const SpareKeys::Symbols& symbols) {
    int perKey = 0;
    KeySym* now = XGetKeyboardMapping(connection.display(), key, 1, &perKey);
    const bool same = now && perKey >= 2 && now[0] == symbols[0] && now[1] == symbols[1];
    if (now) XFree(now);
    return same;
}

// Empties the leftovers when no window holds them back; the caller holds the lock.
bool releaseUnheld(X11Connection& connection, Leftovers& left) {
    if (!left.heldBy.empty() || left.keys.empty()) return true;
    std::map<KeyCode, SpareKeys::Symbols> emptied;
    for (const auto& [key, symbols] : left.keys) {
        if (stillCarries(connection, key, symbols)) emptied.emplace(key, emptyKey);
    }
    wipe(left.keys);
    return write(connection, emptied);
}

}  // namespace

SpareKeys::Symbols SpareKeys::symbolsFor(KeySym symbol) {
    KeySym lower = symbol, upper = symbol;
    XConvertCase(symbol, &lower, &upper);
    return lower != upper ? Symbols{lower, upper} : Symbols{symbol, symbol};
}

void SpareKeys::releaseLeftovers(X11Connection& connection) {
    Leftovers& left = leftovers();
    std::lock_guard lock(left.mutex);
    std::erase_if(left.heldBy, [&](uint64_t window) { return !windowExists(connection, window); });
    releaseUnheld(connection, left);
}

void SpareKeys::readBy(uint64_t window) {
    Leftovers& left = leftovers();
    std::lock_guard lock(left.mutex);
    left.heldBy.erase(window);
}

SpareKeys::SpareKeys(X11Connection& connection, XkbDescPtr map) : connection_(connection) {
    for (int key = map->min_key_code; key <= map->max_key_code; ++key) {
        if (XkbKeyNumGroups(map, key) == 0 && map->map->modmap[key] == 0) keys_.push_back(KeyCode(key));
    }
}

SpareKeys::~SpareKeys() { wipe(carried_); }

KeyCode SpareKeys::keyFor(KeySym symbol) const {
    for (const auto& [key, symbols] : carried_) {
        if (symbols[0] == symbol || symbols[1] == symbol) return key;
    }
    return 0;
}

bool SpareKeys::isLent(KeyCode key) const {
    if (carried_.count(key)) return true;
    Leftovers& left = leftovers();
    std::lock_guard lock(left.mutex);
    return left.keys.count(key) > 0;
}

bool SpareKeys::carry(const std::vector<Symbols>& wanted) {
    const auto isWanted = [&](const Symbols& symbols) {
        return std::find(wanted.begin(), wanted.end(), symbols) != wanted.end();
    };
    const auto isCarried = [&](const Symbols& symbols) {
        return std::any_of(carried_.begin(), carried_.end(), [&](const auto& key) { return key.second == symbols; });
    };
    // Empty keys first, then keys whose symbols are no longer wanted.
    std::vector<KeyCode> free;
    for (KeyCode key : keys_) {
        if (!carried_.count(key)) free.push_back(key);
    }
    for (const auto& [key, symbols] : carried_) {
        if (!isWanted(symbols)) free.push_back(key);
    }
    std::map<KeyCode, Symbols> changes;
    auto nextFree = free.begin();
    for (const Symbols& symbols : wanted) {
        if (!isCarried(symbols) && nextFree != free.end()) changes.emplace(*nextFree++, symbols);
    }
    for (const auto& [key, symbols] : changes) carried_[key] = symbols;
    const bool written = write(connection_, changes);
    wipe(changes);
    return written;
}

bool SpareKeys::release() {
    std::map<KeyCode, Symbols> emptied;
    for (const auto& [key, symbols] : carried_) emptied.emplace(key, emptyKey);
    wipe(carried_);
    const bool written = write(connection_, emptied);
    Leftovers& left = leftovers();
    std::lock_guard lock(left.mutex);
    return releaseUnheld(connection_, left) && written;
}

void SpareKeys::leaveFor(uint64_t window) {
    Leftovers& left = leftovers();
    std::lock_guard lock(left.mutex);
    for (const auto& [key, symbols] : carried_) left.keys.insert_or_assign(key, symbols);
    left.heldBy.insert(window);
    wipe(carried_);
}

}  // namespace drovane
