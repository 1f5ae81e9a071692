// The bridge's limits on peers and their input, decided on virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

#include "Bridge/BridgeLimits.h"

namespace drovane {
namespace {

using BridgeAdmission::BrowserID;
using BridgeAdmission::BrowserState;
using BridgeAdmission::Peer;
using BridgeAdmission::Place;

constexpr BrowserID browser = 100;  // the person's browser
constexpr BrowserID other = 200;    // browsers of a program of theirs
constexpr BrowserID third = 300;

Peer idlePeer(uint64_t id, BrowserID of, double lastInput) { return {.id = id, .browser = of, .lastInput = lastInput}; }
Peer busyPeer(uint64_t id, BrowserID of, double lastInput) {
    return {.id = id, .browser = of, .busy = true, .lastInput = lastInput};
}
Peer midFramePeer(uint64_t id, BrowserID of, double since, size_t buffered = 1000) {
    return {.id = id, .browser = of, .buffered = buffered, .frameSince = since, .lastInput = since};
}
Peer untakenRepliesPeer(uint64_t id, BrowserID of, double since) {
    return {.id = id, .browser = of, .replySince = since, .busy = true, .lastInput = since};
}

std::vector<Peer> peersOf(BrowserID of, uint64_t firstID, size_t count, double lastInput, bool busy = false) {
    std::vector<Peer> peers;
    for (size_t i = 0; i < count; ++i)
        peers.push_back({.id = firstID + i, .browser = of, .busy = busy, .lastInput = lastInput + double(i)});
    return peers;
}

std::vector<Peer> operator+(std::vector<Peer> a, const std::vector<Peer>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where a newcomer from `from` goes among `open`, four places in all and three a browser, at `placeTime`.
struct PlaceCase {
    const char* name;
    std::vector<Peer> open;
    BrowserID from;
    Place place;
};
constexpr double placeTime = 100;

void expectPlaces(std::span<const PlaceCase> cases) {
    const BridgeLimits limits{.maxConnections = 4, .maxPerBrowser = 3, .stallGraceSeconds = 1};
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Place place = BridgeAdmission::placeForNewPeer(c.open, c.from, placeTime, limits);
        EXPECT_EQ(place.admitted, c.place.admitted);
        EXPECT_EQ(place.giving, c.place.giving);
    }
}

TEST(BridgeLimits, ANewcomerTakesThePlaceOfAStalledOneThenOfLargerBrowsersThenOfItsOwnBrowsers) {
    const double now = placeTime;
    const PlaceCase cases[] = {
        {"room left", {idlePeer(1, browser, 0), idlePeer(2, other, 0)}, other, {true, std::nullopt}},
        {"its browser's share taken, room left: its own longest silent idle one",
         {busyPeer(1, other, 0), idlePeer(2, other, 50), idlePeer(3, other, 40), idlePeer(4, browser, 0)},
         other,
         {true, 3}},
        {"full: a stalled one of any browser before its own",
         {idlePeer(1, browser, 0), midFramePeer(2, browser, now - 2), busyPeer(3, other, 0), busyPeer(4, other, 0)},
         other,
         {true, 2}},
        {"a frame just begun is not stalled yet",
         {idlePeer(1, browser, 0), midFramePeer(2, browser, now - 0.5), busyPeer(3, other, 0), busyPeer(4, other, 0)},
         other,
         {true, 3}},
        {"replies left untaken count as stalled",
         {idlePeer(1, browser, 0), untakenRepliesPeer(2, other, now - 5), busyPeer(3, other, 0), idlePeer(4, third, 0)},
         browser,
         {true, 2}},
        {"full: its own busy one, longest silent, before another browser's idle one holding as many",
         {idlePeer(1, browser, 0), busyPeer(2, other, 30), busyPeer(3, other, 20), idlePeer(4, third, 0)},
         other,
         {true, 3}},
        {"full: a browser holding two more gives way before its own",
         peersOf(other, 1, 3, 10) + std::vector{idlePeer(4, browser, 0)},
         browser,
         {true, 1}},
        {"full, none of its own: an idle one before a busy one, the largest holder's, the longest idle",
         std::vector{busyPeer(1, other, 0), idlePeer(2, other, 30), idlePeer(3, third, 5), idlePeer(4, third, 20)},
         browser,
         {true, 3}},
        {"two browsers holding two each: a third browser's first host finds a place",
         peersOf(other, 1, 2, 10) + peersOf(third, 3, 2, 20),
         browser,
         {true, 1}},
        {"every browser holding one: turned away",
         std::vector{idlePeer(1, other, 0), idlePeer(2, third, 0), idlePeer(3, 400, 0), idlePeer(4, 500, 0)},
         browser,
         {false, std::nullopt}},
        {"the person's one connection is never the one to go",
         peersOf(other, 1, 1, 10, true) + peersOf(third, 2, 2, 10, true) + std::vector{idlePeer(4, browser, 0)},
         400,
         {true, 2}},
    };
    expectPlaces(cases);
}

Peer ofA(BrowserState state, Peer peer) {
    peer.browserState = state;
    return peer;
}

// A browser process that has ended counts for nothing, and one held stopped asks for nothing: when every place is
// taken, their places go before any other, whatever they hold.
TEST(BridgeLimits, WhenEveryPlaceIsTakenThoseOfEndedThenOfStoppedBrowsersGoFirst) {
    const double now = placeTime;
    constexpr auto ended = BrowserState::ended;
    constexpr auto stopped = BrowserState::stopped;
    const PlaceCase cases[] = {
        {"every browser holding one, one of them ended",
         {idlePeer(1, other, 0), ofA(ended, idlePeer(2, third, 0)), idlePeer(3, 400, 0), idlePeer(4, 500, 0)},
         browser,
         {true, 2}},
        {"every browser holding one, one of them stopped",
         {ofA(stopped, idlePeer(1, other, 0)), idlePeer(2, third, 0), idlePeer(3, 400, 0), idlePeer(4, 500, 0)},
         browser,
         {true, 1}},
        {"an ended one's before a stopped one's, before a stalled one",
         {midFramePeer(1, 400, now - 5), ofA(stopped, idlePeer(2, other, 0)), ofA(ended, busyPeer(3, third, 50)),
          idlePeer(4, browser, 0)},
         500,
         {true, 3}},
        {"a stopped one's before a stalled one and before a browser holding two more",
         {midFramePeer(1, 400, now - 5), idlePeer(2, other, 0), idlePeer(3, other, 0),
          ofA(stopped, busyPeer(4, third, 50))},
         browser,
         {true, 4}},
        {"among the ended: an idle one before a busy one, the longest silent",
         {ofA(ended, busyPeer(1, other, 0)), ofA(ended, idlePeer(2, other, 50)), ofA(ended, idlePeer(3, third, 40)),
          idlePeer(4, browser, 0)},
         400,
         {true, 3}},
        {"an ended browser's place while its own browser holds all it may: its own goes",
         {ofA(ended, idlePeer(1, other, 0)), idlePeer(2, browser, 10), idlePeer(3, browser, 5),
          idlePeer(4, browser, 20)},
         browser,
         {true, 3}},
        {"room left: nothing goes, ended or not", {ofA(ended, idlePeer(1, other, 0))}, browser, {true, std::nullopt}},
    };
    expectPlaces(cases);
}

TEST(BridgeLimits, InputBeyondTheBudgetClosesStalledPeersThenHeavierBrowsersThenTheReader) {
    const BridgeLimits limits{.inputBudget = 10'000};
    const Peer reader{.id = 9, .browser = browser, .buffered = 2000, .frameSince = 100, .lastInput = 100};
    struct Case {
        const char* name;
        std::vector<Peer> others;
        size_t incoming;
        std::vector<uint64_t> closing;
    };
    const Case cases[] = {
        {"within the budget", {midFramePeer(1, browser, 0, 4000)}, 3000, {}},
        {"exactly the budget", {midFramePeer(1, browser, 0, 4000)}, 4000, {}},
        {"one stalled peer makes room", {midFramePeer(1, other, 10, 4000), midFramePeer(2, other, 5, 4000)}, 3000, {2}},
        {"two must go, longest silent first",
         {midFramePeer(1, other, 10, 3000), midFramePeer(2, other, 5, 3000), midFramePeer(3, other, 20, 3000)},
         4000,
         {2, 1}},
        // Requests waiting for the handler are not stalled input; another browser holding more gives way.
        {"a heavier browser's waiting requests",
         {{.id = 4, .browser = other, .buffered = 7000, .busy = true, .lastInput = 0}},
         2000,
         {4}},
        {"the reader's own browser holds them",
         {{.id = 4, .browser = browser, .buffered = 7000, .busy = true}},
         2000,
         {9}},
        {"a lighter browser keeps its requests",
         {{.id = 4, .browser = other, .buffered = 3000, .busy = true}},
         6000,
         {9}},
        {"the reader alone is too much", {midFramePeer(1, other, 0, 10)}, 9000, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Peer> open = c.others;
        open.push_back(reader);
        EXPECT_EQ(BridgeAdmission::roomForInput(open, reader.id, c.incoming, limits), c.closing);
    }
}

TEST(BridgeLimits, AWaitingConnectionIsStalledAfterTheGraceAndClosedAtTheDeadline) {
    const BridgeLimits limits{.stallSeconds = 10, .stallGraceSeconds = 1};
    struct Case {
        const char* name;
        Peer peer;
        std::optional<double> deadline;
    };
    const Case cases[] = {
        {"idle between requests, for good", idlePeer(1, browser, 100), std::nullopt},
        {"busy with the handler", busyPeer(1, browser, 100), std::nullopt},
        {"a frame begun, however recent its last byte", midFramePeer(1, browser, 100), 110},
        {"replies untaken", untakenRepliesPeer(1, browser, 100), 110},
        {"both: the earlier counts",
         {.id = 1, .browser = browser, .frameSince = 104, .replySince = 100, .busy = true},
         110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BridgeAdmission::closingDeadline(c.peer, limits), c.deadline);
        EXPECT_FALSE(BridgeAdmission::isStalled(c.peer, 100.5, limits));
        EXPECT_EQ(BridgeAdmission::isStalled(c.peer, 101, limits), c.deadline.has_value());
    }
}

// The bridge as the limits run it, on virtual time: connections come (passing the peer check), ask, leave replies
// untaken, and are closed by the limits. A request answered here is answered at once.
class Bridge {
  public:
    explicit Bridge(BridgeLimits limits = {}) : limits_(limits) {}

    double now() const { return now_; }
    void advance(double seconds) {
        now_ += seconds;
        std::erase_if(open_, [&](const Peer& peer) {
            const auto deadline = BridgeAdmission::closingDeadline(peer, limits_);
            return deadline && *deadline <= now_;
        });
    }

    // A newcomer from `of`: its id, or nullopt when it was turned away.
    std::optional<uint64_t> connect(BrowserID of) {
        const Place place = BridgeAdmission::placeForNewPeer(open_, of, now_, limits_);
        if (place.giving) std::erase_if(open_, [&](const Peer& peer) { return peer.id == *place.giving; });
        if (!place.admitted) return std::nullopt;
        open_.push_back({.id = ++lastID_, .browser = of, .frameSince = now_, .lastInput = now_});
        return lastID_;
    }
    // The browser process `of` has ended, or is held stopped, with its connections still open (a program of the
    // user's holds them). Its hosts can still ask through them.
    void set(BrowserID of, BrowserState state) {
        for (Peer& peer : open_)
            if (peer.browser == of) peer.browserState = state;
    }
    // The peer hung up.
    void close(uint64_t id) {
        std::erase_if(open_, [&](const Peer& peer) { return peer.id == id; });
    }
    bool isOpen(uint64_t id) const {
        return std::ranges::any_of(open_, [&](const Peer& peer) { return peer.id == id; });
    }
    // A whole request, answered, its reply taken.
    void ask(uint64_t id) {
        Peer& peer = find(id);
        peer.lastInput = now_;
        peer.frameSince.reset();
    }
    // Requests sent on top of each other, replies never taken: once the socket is full, the replies wait.
    void pipeline(uint64_t id) {
        Peer& peer = find(id);
        peer.lastInput = now_;
        peer.frameSince.reset();
        peer.busy = true;
        if (!peer.replySince) peer.replySince = now_;
    }

  private:
    Peer& find(uint64_t id) {
        return *std::ranges::find_if(open_, [&](const Peer& peer) { return peer.id == id; });
    }

    BridgeLimits limits_;
    double now_ = 0;
    std::vector<Peer> open_;
    uint64_t lastID_ = 0;
};

// drovane-host on the bridge: connects for a request when it has no connection; a request on a connection the
// bridge has closed is answered "app_disconnected", and the next one connects again.
class Host {
  public:
    explicit Host(BrowserID browser) : browser_(browser) {}

    // Whether the request was answered.
    bool ask(Bridge& bridge) {
        if (connection_ != none && !bridge.isOpen(connection_)) {
            connection_ = none;
            return false;
        }
        if (connection_ == none) connection_ = bridge.connect(browser_).value_or(none);
        if (connection_ == none) return false;
        bridge.ask(connection_);
        return true;
    }
    // The host ends (its browser closed its port), and so does its connection.
    void end(Bridge& bridge) {
        if (connection_ != none) bridge.close(connection_);
        connection_ = none;
    }
    // A connection of its own kept pipelining requests, made again when the bridge closes it.
    void pipeline(Bridge& bridge) {
        if (connection_ == none || !bridge.isOpen(connection_)) connection_ = bridge.connect(browser_).value_or(none);
        if (connection_ != none) bridge.pipeline(connection_);
    }

  private:
    static constexpr uint64_t none = 0;  // ids start at 1
    BrowserID browser_;
    uint64_t connection_ = none;
};

// One attack over virtual time: every tick `attack` acts; each second the person's browser asks (once served
// before the attack begins). The browser's requests that went unanswered.
template <typename Attack>
int refusedUnder(Attack attack, int seconds = 40, double tick = 0.05) {
    Bridge bridge;
    Host person(browser);
    EXPECT_TRUE(person.ask(bridge)) << "served before the attack";
    int refused = 0;
    for (int second = 0; second < seconds; ++second) {
        for (double t = 0; t < 1; t += tick) {
            attack(bridge);
            bridge.advance(tick);
        }
        if (!person.ask(bridge)) ++refused;
    }
    return refused;
}

TEST(BridgeLimits, FortyFiveHostsOfOneBrowserAskingBackToBackLeaveThePersonServed) {
    std::vector<Host> hosts(45, Host(other));
    EXPECT_LE(refusedUnder([&](Bridge& bridge) {
                  for (Host& host : hosts) host.ask(bridge);
              }),
              1);
}

TEST(BridgeLimits, FortyHostsAskingEveryThreeSecondsLeaveThePersonServed) {
    std::vector<Host> hosts(40, Host(other));
    int tick = 0;
    EXPECT_LE(refusedUnder([&](Bridge& bridge) {
                  // 60 ticks make three seconds; the hosts ask together, half a second after the person.
                  if (tick++ % 60 == 10)
                      for (Host& host : hosts) host.ask(bridge);
              }),
              1);
}

TEST(BridgeLimits, ConnectionsThatNeverReadAndANewcomerEveryHalfSecondLeaveThePersonServed) {
    std::vector<Host> pipelining(31, Host(other));
    std::vector<Host> newcomers;
    int tick = 0;
    EXPECT_LE(refusedUnder([&](Bridge& bridge) {
                  for (Host& host : pipelining) host.pipeline(bridge);
                  if (tick++ % 10 == 0) newcomers.emplace_back(other).ask(bridge);
              }),
              1);
}

// The same attacks from as many browsers as it takes to fill every place.
TEST(BridgeLimits, AttacksFromManyBrowsersLeaveThePersonServed) {
    struct Case {
        const char* name;
        BrowserID browsers;
        size_t hostsEach;
    };
    for (const Case& c : {Case{"five browsers of nine hosts", 5, 9}, Case{"forty browsers of one host", 40, 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<Host> hosts;
        for (BrowserID b = 0; b < c.browsers; ++b)
            for (size_t i = 0; i < c.hostsEach; ++i) hosts.emplace_back(other + b);
        EXPECT_LE(refusedUnder([&](Bridge& bridge) {
                      for (Host& host : hosts) host.ask(bridge);
                  }),
                  1);
    }
}

// Other browsers hold every place; then the person starts a browser. Its host asks once a second, and so does the
// next host of that browser once the first has ended (the browser closed its port) while the others' hosts take
// every place that comes free. Each host may have one request refused at most, unless every browser holds a single
// place: only as many browsers as there are places can keep the person's out.
TEST(BridgeLimits, ABrowserStartedWhileOthersHoldEveryPlaceIsServedAndSoIsItsNextHost) {
    const BridgeLimits limits;
    struct Case {
        const char* name;
        size_t browsers;
        size_t hostsEach;
        std::optional<double> every;  // how often the others' hosts ask; nullopt: only once, then idle
        bool served;
        // What the others' browser processes do once their hosts have their places (a newcomer of theirs comes from
        // a fresh one, running until it has its place).
        BrowserState others = BrowserState::running;
    };
    const Case cases[] = {
        {"browsers holding two idle hosts each", limits.maxConnections / 2, 2, std::nullopt, true},
        {"browsers holding two hosts each asking every 0.3 seconds", limits.maxConnections / 2, 2, 0.3, true},
        {"browsers holding all they may, asking back to back", limits.maxConnections / limits.maxPerBrowser,
         limits.maxPerBrowser, 0.0, true},
        {"more hosts than places, three to a browser, asking every 0.3 seconds", limits.maxConnections / 3 + 1, 3, 0.3,
         true},
        {"more browsers than places, one host each asking every 0.3 seconds", limits.maxConnections + 10, 1, 0.3,
         false},
        {"as many browsers as places, one idle host each", limits.maxConnections, 1, std::nullopt, false},
        {"as many browsers as places, ended, one idle host each", limits.maxConnections, 1, std::nullopt, true,
         BrowserState::ended},
        {"more browsers than places, held stopped, one host each asking every 0.3 seconds", limits.maxConnections + 10,
         1, 0.3, true, BrowserState::stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bridge bridge(limits);
        std::vector<Host> hosts;
        for (size_t b = 0; b < c.browsers; ++b)
            for (size_t i = 0; i < c.hostsEach; ++i) hosts.emplace_back(other + b);
        const auto othersAsk = [&] {
            for (size_t i = 0; i < hosts.size(); ++i) {
                hosts[i].ask(bridge);
                bridge.set(other + i / c.hostsEach, c.others);
            }
        };
        othersAsk();
        double nextRound = 0;
        const auto othersAct = [&] {
            if (c.every && bridge.now() >= nextRound) {
                othersAsk();
                nextRound = bridge.now() + *c.every;
            }
        };
        // Each second: the others act every tick, then the person's host asks. Its requests refused.
        const auto refusedOf = [&](Host& person) {
            int refused = 0;
            for (int second = 0; second < 10; ++second) {
                for (int tick = 0; tick < 20; ++tick) {
                    othersAct();
                    bridge.advance(0.05);
                }
                if (!person.ask(bridge)) ++refused;
            }
            return refused;
        };
        Host first(browser);
        const int refusedFirst = refusedOf(first);
        first.end(bridge);
        Host next(browser);
        const int refusedNext = refusedOf(next);
        if (c.served) {
            EXPECT_LE(refusedFirst, 1);
            EXPECT_LE(refusedNext, 1);
        } else {
            EXPECT_EQ(refusedFirst, 10);
        }
    }
}

}  // namespace
}  // namespace drovane
