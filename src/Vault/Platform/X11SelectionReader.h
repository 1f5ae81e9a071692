#pragma once
// Reads what another program offers on the clipboard (the CLIPBOARD selection, or the PRIMARY one that a selection
// of text makes on X11), or where its drag was dropped (XDND's XdndSelection), on an X connection of its own, from any
// thread: so that no transfer holds the GUI thread, as one through Qt does for as long as the owner takes to send tens
// of megabytes, or to give up on an owner that never answers. The offered types, and the data of one type as its
// owner sends it: at once, or a piece at a time for large data (ICCCM's INCR transfer), read up to a bound. Each wait
// for the owner ends at the caller's cancel, once the owner has sent nothing for ownerPatience (a program that took
// the clipboard and hung), or as soon as the owner's window goes (a program that ended). The bytes the X library hands
// over are wiped once copied: the clipboard may hold a password. One call at a time per reader.
//
// Only the answer to the request being made is taken. Each request carries a time of its own from the X server (a
// drop's, the drop's time) and names a property of its own for the answer; an answer whose selection, target, time
// or property differ (one to a request given up before, sent late to a window that has the same id, since X gives
// the ids of a closed connection's windows out again) is dropped unread, its property deleted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/DropOffer.h"
#include "Platform/PageBlock.h"
#include "Platform/X11Connection.h"

namespace drovane {

class X11SelectionReader {
  public:
    static constexpr std::chrono::milliseconds ownerPatience{5000};
    // The stack a thread of its own that reads through one needs: the X library's needs, with room to spare.
    static constexpr size_t threadStackBytes = size_t(1) << 20;

    enum class Selection { clipboard, primary };

    // A reader of `selection`; none when no X server is reachable.
    static std::unique_ptr<X11SelectionReader> open(Selection selection = Selection::clipboard);
    // A reader of what the drag `drop` describes offers, asked for at the drop's time; none when no X server is
    // reachable.
    static std::unique_ptr<X11SelectionReader> open(const DropOffer& drop);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // How a call on the owner ended, besides with what was asked.
    enum class Outcome {
        read,       // as asked
        refused,    // not offered (in that type), or nothing owns the clipboard
        silent,     // the owner stopped answering, or went away, before it had sent it all
        tooLarge,   // longer than the bound: the transfer was dropped after at most that many bytes
        cancelled,  // the caller cancelled
    };

    // The most types an owner is taken to offer: far past any program's few dozen, and a bound on what is asked of
    // the X server, which names each one.
    static constexpr size_t mostTargets = 65536;

    struct Targets {
        Outcome outcome = Outcome::refused;  // tooLarge: more than mostTargets, none read
        std::vector<std::string> names;      // when read
    };
    // The types the clipboard offers (TARGETS): all of them, whole or in pieces (INCR), up to mostTargets. A drop's
    // are the ones its source's messages named, or listed on its window (read from the X server, not asked of the
    // source); refused when that window has gone.
    Targets targets(std::stop_token cancel);

    struct Data {
        using Outcome = X11SelectionReader::Outcome;
        Outcome outcome = Outcome::refused;
        PageBlock bytes;
        size_t size = 0;
    };
    // The clipboard's (or the drop's) data in `target` (a MIME type such as "image/png"), at most `mostBytes` of it.
    Data read(const std::string& target, size_t mostBytes, std::stop_token cancel);

  private:
    X11SelectionReader(std::unique_ptr<X11Connection> connection, const char* selection);
    struct Property;  // what our property holds (X11SelectionReader.cpp)
    struct Transfer;  // one call's wait on the owner
    // The answer in our property, `found` there, whole or in pieces (INCR): at most `mostBytes` of items of `format`.
    Data receive(Transfer& transfer, Property found, int format, size_t mostBytes);
    // The names of `atoms`, as the X server knows them, a thousand at a time; cancelled when `cancel` asks first.
    Targets named(const std::vector<uint64_t>& atoms, const std::stop_token& cancel);
    // The types a drop's source lists on its window, up to mostTargets.
    Targets listedTypes(const std::stop_token& cancel);
    // The property the next request names for its answer: a new one once an answer asked into this one may still come.
    uint64_t answerProperty();

    std::unique_ptr<X11Connection> connection_;
    uint64_t window_;  // ours, unmapped: the owner puts the data into its property
    uint64_t selection_, incr_, timeProperty_;
    uint64_t propertyNumber_;        // of the property named for answers (X11SelectionReader.cpp: PropertyNames)
    uint64_t property_;              // that property
    bool propertyAwaited_ = false;   // an answer asked into it may still come: it is not named again
    std::optional<DropOffer> drop_;  // when reading a drop
};

}  // namespace drovane
