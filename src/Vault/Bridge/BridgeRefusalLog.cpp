#include "Bridge/BridgeRefusalLog.h"

#include <cctype>
#include <cmath>

#include "OutsideText.h"

namespace drovane {

namespace {

// The reason with every process id left out: "the peer (process 12) ..." and "the peer (process 13) ..." are alike.
std::string kindOf(const std::string& reason) {
    static constexpr std::string_view marker = "process ";
    std::string kind;
    kind.reserve(reason.size());
    for (size_t i = 0; i < reason.size();) {
        if (reason.compare(i, marker.size(), marker) == 0) {
            kind += marker;
            i += marker.size();
            while (i < reason.size() && std::isdigit(static_cast<unsigned char>(reason[i]))) ++i;
            continue;
        }
        kind += reason[i++];
    }
    return kind;
}

// At most longestReason bytes, cut before a UTF-8 sequence (printable text is valid UTF-8), marked when cut.
std::string shortened(const std::string& reason) {
    if (reason.size() <= BridgeRefusalLog::longestReason) return reason;
    size_t end = BridgeRefusalLog::longestReason;
    while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
    return reason.substr(0, end) + "…";
}

std::string seconds(double window) { return std::to_string(static_cast<long long>(std::llround(window))); }

// "refused 3 more connections".
std::string more(size_t count) {
    return "refused " + std::to_string(count) + " more connection" + (count == 1 ? "" : "s");
}

}  // namespace

std::vector<std::string> BridgeRefusalLog::refused(const std::string& reason, double now) {
    std::vector<std::string> lines = counts(now);  // ends a window that is over
    if (!windowEnd_) windowEnd_ = now + window_;
    const std::string kind = kindOf(reason);
    if (auto found = reasons_.find(kind); found != reasons_.end()) {
        ++found->second.leftOut;
    } else if (reasons_.size() < reasonsLogged_) {
        // Names in a reason come escaped; whatever else may have slipped in, the line stays one line.
        reasons_.emplace(kind, Reason{shortened(OutsideText::printable(reason))});
        lines.push_back("refused a connection: " + reasons_.at(kind).text);
    } else {
        ++othersLeftOut_;
    }
    return lines;
}

std::optional<double> BridgeRefusalLog::countsDue() const {
    if (othersLeftOut_ > 0) return windowEnd_;
    for (const auto& [kind, reason] : reasons_)
        if (reason.leftOut > 0) return windowEnd_;
    return std::nullopt;
}

std::vector<std::string> BridgeRefusalLog::counts(double now) {
    std::vector<std::string> lines;
    if (!windowEnd_ || now < *windowEnd_) return lines;
    const std::string within = " in the last " + seconds(window_) + " seconds";
    for (const auto& [kind, reason] : reasons_)
        if (reason.leftOut > 0) lines.push_back(more(reason.leftOut) + " alike" + within + ": " + reason.text);
    if (othersLeftOut_ > 0) lines.push_back(more(othersLeftOut_) + " for other reasons" + within);
    windowEnd_.reset();
    reasons_.clear();
    othersLeftOut_ = 0;
    return lines;
}

}  // namespace drovane
