#pragma once
// The keycodes that the keyboard map leaves empty, lent to symbols that a typed value needs and the map lacks.
// A program turns a key into a symbol with the map as it knows it when it reads the key, and Xlib takes in a change of
// the map as soon as it has read the server's notice of it, even before keys that were sent ahead of the notice. So a
// lent key that was typed on must keep its symbols until the target has shown that it read that key (X11KeyTyper asks
// it). After typing, keys that the target could not show it read stay lent, left over for the whole program, and are
// emptied once every window they were typed into has gone. Used by one thread at a time (auto-type types one value at
// a time); the leftovers are guarded for the whole program.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace drovane {

class X11Connection;

class SpareKeys {
  public:
    // What a lent key carries for a symbol: a letter with its capital, as a letter key has (so that the server gives
    // the key a type that heeds Caps Lock), any other symbol on both levels.
    using Symbols = std::array<KeySym, 2>;
    static Symbols symbolsFor(KeySym symbol);

    // Empties the leftover keys once every window they were typed into has gone; while one remains they keep their
    // symbols and type them like any key of the map. Call before reading the map to type.
    static void releaseLeftovers(X11Connection& connection);
    // After `window` showed that it read every key typed into it so far: it no longer holds leftovers back.
    static void readBy(uint64_t window);

    // The empty keys of `map` (no symbols, no modifier).
    SpareKeys(X11Connection& connection, XkbDescPtr map);
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    size_t size() const { return keys_.size(); }
    // The key that carries `symbol`; 0 when none does.
    KeyCode keyFor(KeySym symbol) const;
    // Whether typing on `key` needs the target to show it read it before the key may change: a key lent now or left
    // over.
    bool isLent(KeyCode key) const;

    // Puts `wanted` (distinct, at most size()) onto the keys in one change of the map, synced with the server: a key
    // that carries one of them keeps it, the others go onto keys that carry none of them, empty ones first. The target
    // must have read every key whose symbols change. False when the server refused.
    bool carry(const std::vector<Symbols>& wanted);
    // Empties the lent keys, and the leftovers when no window holds them back. False when the server refused.
    bool release();
    // Leaves the lent keys as leftovers, held back by `window` until it has gone.
    void leaveFor(uint64_t window);

  private:
    X11Connection& connection_;
    std::vector<KeyCode> keys_;
    std::map<KeyCode, Symbols> carried_;  // what the lent keys carry
};

}  // namespace drovane
