#pragma once
// The next frame a host (or a browser's stand-in) writes, read in short steps while waitUntil turns the event loop,
// so that a bridge handler on this thread can answer the request meanwhile.

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "Support/HostProcess.h"
#include "WaitUntil.h"

namespace drovane::test {

inline std::optional<nlohmann::json> nextReplyFrom(HostProcess& process, int patienceMs) {
    std::optional<nlohmann::json> reply;
    waitUntil(
        [&] {
            // waitUntil asks once more at its end; a shorter read would find nothing there.
            if (!reply) reply = process.readReply(std::chrono::milliseconds(10));
            return reply.has_value();
        },
        patienceMs);
    return reply;
}

}  // namespace drovane::test
