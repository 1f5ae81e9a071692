#pragma once
// The keycodes that the keyboard map leaves empty, lent to symbols that a typed value needs and the map lacks.
// A program turns a key into a symbol with the map as it knows it when it reads the key, and Xlib takes in a change of
// the map as soon as it has read the server's notice of it, even before keys that were sent ahead of the notice. So a
// lent key that was typed on must keep its symbols until every window it was typed into has shown that it read that
// key (X11KeyTyper asks it) or has gone; until then it is left over, for the whole program, and types its symbols like
// any key of the map.
// What the program has lent is written down (LentKeysRecord) before the map changes, so that a later run gives back
// what this one could not, however it ended. A key is chosen, and emptied, only in one grab of the X server with a
// look at what it carries then: a key another program (or another copy of this one) took meanwhile is not touched,
// and one that no longer carries exactly what was put on it is not ours to empty.
// Used by one thread at a time (auto-type types one value at a time); what is lent is guarded for the whole program.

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

    // Gives back the lent keys that no window may still read: first takes over what runs of the program that have
    // ended left lent on this display, then forgets the windows that have gone (also where their id names a later
    // window now), then empties every key that no window holds back. Call before reading the map to type, at start and
    // at quit. False when the map could not be changed.
    static bool releaseLeftovers(X11Connection& connection);
    // After `window` showed that it read every key typed into it so far: it no longer holds keys back.
    static void readBy(uint64_t window);

    // The empty keys of `map` (no symbols, no modifier), to lend for typing into `target`.
    SpareKeys(X11Connection& connection, XkbDescPtr map, uint64_t target);
    // Leaves the keys lent to this typing over (leaveFor) when neither it nor release() ran.
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    size_t size() const { return keys_.size(); }
    // The key lent to `symbol`; 0 when none is.
    KeyCode keyFor(KeySym symbol) const;
    // Call before typing on `key`: true when it is lent (now or left over), so that the target must show it read it
    // before the key may change; the target is then written down as a window that may not have read it yet.
    bool typesOnLent(KeyCode key);

    // Puts `wanted` (distinct, at most size()) onto the keys in one change of the map, synced with the server: a key
    // that carries one of them keeps it, the others go onto keys that carry none of them, empty ones first. The target
    // must have read every key whose symbols change. False when the server refused or there were not enough free
    // keys left (another program took some); what fitted is carried either way.
    bool carry(const std::vector<Symbols>& wanted);
    // After the target showed it read every key typed into it: empties the keys no window holds back. False when the
    // server refused.
    bool release();
    // Leaves the lent keys over, held back by the target until it has read them or gone.
    void leaveFor();

  private:
    // Marks the target, before the first lent key it holds back goes out, as a window that may still read lent keys:
    // its id alone may name a later window once it has gone.
    void markTarget();

    X11Connection& connection_;
    uint64_t target_;
    std::vector<KeyCode> keys_;
    std::map<KeyCode, Symbols> carried_;  // what the keys lent to this typing carry
    bool settled_ = false;
    bool targetMarked_ = false;
};

}  // namespace drovane
