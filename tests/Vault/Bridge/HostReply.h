#pragma once
// The next frame a host (or a browser's stand-in) writes, read in short steps while waitUntil turns the event loop,
// so that a bridge handler on this thread can answer the request meanwhile.

#include <QCoreApplication>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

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

// The next frame, however long it takes; nullopt once the process's output ends without one. For processes that end
// or answer by themselves whatever happens, so that a test waits for that event rather than for a time load can use up.
inline std::optional<nlohmann::json> nextReplyOrEndOf(HostProcess& process) {
    for (;;) {
        if (auto reply = process.readReply(std::chrono::milliseconds(10))) return reply;
        if (process.outputHasEnded()) return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace drovane::test
