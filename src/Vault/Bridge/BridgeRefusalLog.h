#pragma once
// What the log says of refused connections, so that a program that connects without end cannot fill it. Within one
// window of refusalLogSeconds, from the first refusal after the last window ended: the first refusal of each reason
// is logged at once, for at most refusalReasonsLogged reasons; when the window ends, one line per reason counts the
// refusals left out, and one more those of the reasons beyond that. Refusals are alike when their reasons differ
// in process ids only, so one reason is one step of the check with the same executables. A reason is made printable
// (OutsideText: always one line, nothing a terminal acts on) and cut to longestReason bytes, since a program chooses
// its own path. So a window adds at most 2 × refusalReasonsLogged + 1
// lines, whatever the number of refusals.
//
// A pure function of the refusals and the times the caller read (monotonic seconds), tested on virtual time;
// BridgeSocketLoop keeps one on its thread.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Bridge/BridgeLimits.h"

namespace drovane {

class BridgeRefusalLog {
  public:
    static constexpr size_t longestReason = 300;

    explicit BridgeRefusalLog(const BridgeLimits& limits)
        : window_(limits.refusalLogSeconds), reasonsLogged_(limits.refusalReasonsLogged) {}

    // A connection refused for `reason` at `now`: the lines to log now, the counts of an ended window first.
    std::vector<std::string> refused(const std::string& reason, double now);
    // When the counts of the refusals left out are due; nullopt while none were left out.
    std::optional<double> countsDue() const;
    // Those counts once due by `now`, which ends the window; nothing before.
    std::vector<std::string> counts(double now);

  private:
    struct Reason {
        std::string text;  // as first logged
        size_t leftOut = 0;
    };

    double window_;
    size_t reasonsLogged_;
    std::optional<double> windowEnd_;
    std::map<std::string, Reason> reasons_;  // logged in this window, by their text without process ids
    size_t othersLeftOut_ = 0;               // refusals for reasons beyond reasonsLogged_
};

}  // namespace drovane
