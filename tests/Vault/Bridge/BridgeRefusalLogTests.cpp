// What the log says of refused connections, on virtual time.

#include <gtest/gtest.h>

#include <regex>

#include "Bridge/BridgeRefusalLog.h"

namespace drovane {
namespace {

std::string notOurHost(int pid, const std::string& executable = "/home/user/a.out") {
    return "the peer (process " + std::to_string(pid) + ") runs " + executable + ", not /opt/drovane/bin/drovane-host";
}

// Everything logged over a flood, counts included as they fall due, and how many refusals the lines account for.
struct Logged {
    std::vector<std::pair<double, std::string>> lines;

    void add(double now, const std::vector<std::string>& more) {
        for (const std::string& line : more) lines.emplace_back(now, line);
    }
    size_t bytesBetween(double from, double to) const {
        size_t bytes = 0;
        for (const auto& [time, line] : lines)
            if (time >= from && time < to) bytes += line.size() + 1;
        return bytes;
    }
    // One per line that logs a refusal, plus the counts of those left out.
    size_t refusalsAccounted() const {
        size_t total = 0;
        const std::regex count("^refused ([0-9]+) more connections?");
        for (const auto& [time, line] : lines) {
            std::smatch match;
            total += std::regex_search(line, match, count) ? std::stoul(match[1]) : 1;
        }
        return total;
    }
};

// Refusals at `perSecond` for `seconds` with `reasons` (by the refusal's number): what the log got, counts that fell
// due along the way and at the end included.
Logged flood(BridgeRefusalLog& log, double seconds, int perSecond, const std::function<std::string(int)>& reasons) {
    Logged logged;
    const int total = static_cast<int>(seconds * perSecond);
    for (int i = 0; i < total; ++i) {
        const double now = double(i) / perSecond;
        if (auto due = log.countsDue(); due && *due <= now) logged.add(*due, log.counts(*due));
        logged.add(now, log.refused(reasons(i), now));
    }
    if (auto due = log.countsDue()) logged.add(*due, log.counts(*due));
    return logged;
}

TEST(BridgeRefusalLog, AFloodOfOneReasonLogsItOnceAMinuteWithTheCountOfTheRest) {
    BridgeRefusalLog log(BridgeLimits{});
    const Logged logged = flood(log, 150, 5000, [](int i) { return notOurHost(1000 + i); });
    ASSERT_EQ(logged.lines.size(), 6u) << "three windows of one line each and its count";
    EXPECT_EQ(logged.lines[0], std::pair(0.0, "refused a connection: " + notOurHost(1000)));
    EXPECT_EQ(logged.lines[1].first, 60.0);
    EXPECT_EQ(logged.lines[1].second,
              "refused 299999 more connections alike in the last 60 seconds: " + notOurHost(1000));
    EXPECT_EQ(logged.lines[2].second, "refused a connection: " + notOurHost(1000 + 300'000));
    EXPECT_EQ(logged.refusalsAccounted(), 150u * 5000u);
}

TEST(BridgeRefusalLog, ManyReasonsAddAtMostAFewKilobytesAMinute) {
    const BridgeLimits limits;
    BridgeRefusalLog log(limits);
    // Each refusal names an executable of its own, with a path as long as a program may make it.
    const Logged logged = flood(log, 180, 2000, [](int i) {
        return notOurHost(i, "/home/user/" + std::string(4000, 'x') + "/program-" + std::to_string(i));
    });
    for (double minute = 0; minute < 180; minute += 60) {
        EXPECT_LE(logged.bytesBetween(minute, minute + 60), 4096u) << "in the minute from " << minute;
    }
    EXPECT_EQ(logged.refusalsAccounted(), 180u * 2000u);
    EXPECT_LE(logged.lines.size(), 3 * (2 * limits.refusalReasonsLogged + 1));
}

TEST(BridgeRefusalLog, AReasonIsLoggedAgainOnceItsWindowHasEndedAndCountsOnlyWhatWasLeftOut) {
    BridgeRefusalLog log(BridgeLimits{.refusalLogSeconds = 10});
    EXPECT_EQ(log.refused(notOurHost(1), 0).size(), 1u);
    EXPECT_EQ(log.countsDue(), std::nullopt) << "nothing left out, nothing to count";
    EXPECT_TRUE(log.refused(notOurHost(2), 9.9).empty());
    EXPECT_EQ(log.countsDue(), 10.0);
    EXPECT_TRUE(log.counts(9.99).empty()) << "not due yet";
    // The next refusal comes after the window: its count first, then the refusal itself.
    const std::vector<std::string> lines = log.refused(notOurHost(3), 25);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"refused 1 more connection alike in the last 10 seconds: " + notOurHost(1),
                                        "refused a connection: " + notOurHost(3)}));
    EXPECT_EQ(log.refused("it runs as user 0", 26), std::vector<std::string>{"refused a connection: it runs as user 0"})
        << "another reason in the same window";
}

TEST(BridgeRefusalLog, ALongReasonIsCutBeforeACharacter) {
    const std::string prefix = "refused a connection: ";
    const std::string start(BridgeRefusalLog::longestReason - 1, 'e');
    struct Case {
        std::string reason;
        std::string logged;
    };
    const Case cases[] = {
        {start + "x", start + "x"},
        {start + "\u00e9 and more", start + "…"},  // the é would be cut in two
        {start + "xy", start + "x…"},
    };
    for (const Case& c : cases) {
        BridgeRefusalLog log(BridgeLimits{});
        EXPECT_EQ(log.refused(c.reason, 0), std::vector<std::string>{prefix + c.logged});
    }
}

// The check escapes the names it puts in a reason; should anything else in one hold a control character or a byte
// that is no UTF-8, the line still comes out as one printable line.
TEST(BridgeRefusalLog, ALineIsOneLineWhateverItsReasonHolds) {
    BridgeRefusalLog log(BridgeLimits{});
    EXPECT_EQ(log.refused("it said\nrefused a connection: \x1b[2J\xff", 0),
              std::vector<std::string>{"refused a connection: it said\\nrefused a connection: \\x1b[2J\\xff"});
}

}  // namespace
}  // namespace drovane
