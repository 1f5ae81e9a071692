// Stands in for the application beside a copy of drovane-host: brings up the bridge socket and answers every
// request with {"id", "ok": true, "stub": how this process was started}. Ends when its first connection ends,
// and after 30 seconds in any case.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <string>

#include "AppIdentity.h"
#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"

using JSON = nlohmann::json;
using namespace drovane;

namespace {

// Lists the descriptor numbers open in this process from /proc/self/fd. It leaves out the dot
// entries and the descriptor that opendir itself holds, so the list shows only what the process
// already had.
JSON openDescriptors() {
    JSON list = JSON::array();
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return list;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == ::dirfd(dir)) continue;
        list.push_back(std::stoi(entry->d_name));
    }
    ::closedir(dir);
    return list;
}

std::string target(int fd) {
    char buffer[PATH_MAX] = {};
    ssize_t count = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
    // readlink does not terminate its result, so the length it returns sets the string; on failure
    // the target is empty.
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
}

JSON startReport() {
    // Passing a null new action only queries the current SIGPIPE disposition, to report whether
    // the process started with it at the default.
    struct sigaction pipeAction {};
    ::sigaction(SIGPIPE, nullptr, &pipeAction);
    JSON descriptors = openDescriptors();
    return {{"pid", ::getpid()},
            {"descriptors", descriptors},
            {"standard", {target(0), target(1), target(2)}},
            {"session", ::getsid(0)},
            {"sigpipeDefault", pipeAction.sa_handler == SIG_DFL}};
}

}  // namespace

int main() {
    ::alarm(30);
    // Taken before the socket is opened, so the descriptors reported are only those the process
    // was started with.
    const JSON report = startReport();
    const auto socketPath = AppIdentity::bridgeSocketURL();
    AppIdentity::ensureDirectory(socketPath.parent_path());
    const int listener = UnixSocket::listen(socketPath.string(), 8);
    pollfd waiting{listener, POLLIN, 0};
    std::optional<int> connection;
    // acceptPending may give nothing even after poll reports the listener readable, so the loop
    // waits again until a connection is accepted.
    while (!connection) {
        ::poll(&waiting, 1, -1);
        connection = UnixSocket::acceptPending(listener);
    }
    NativeMessageFraming::Decoder decoder;
    uint8_t buffer[65536];
    ssize_t count;
    // Reads until the peer closes or an error occurs. Frames may arrive split or several per read,
    // so the decoder buffers bytes and yields each complete payload.
    while ((count = ::read(*connection, buffer, sizeof buffer)) > 0) {
        decoder.append(ByteView(buffer, static_cast<size_t>(count)));
        while (auto payload = decoder.next()) {
            // The host's greeting is answered with the accepted message and never parsed as a
            // request.
            if (BridgeGreeting::isHello(*payload)) {
                UnixSocket::writeAll(*connection, NativeMessageFraming::frame(asBytes(BridgeGreeting::accepted)));
                continue;
            }
            JSON request = JSON::parse(payload->begin(), payload->end());
            JSON reply = {{"id", request["id"]}, {"ok", true}, {"stub", report}};
            UnixSocket::writeAll(*connection, NativeMessageFraming::frame(asBytes(reply.dump())));
        }
    }
    return 0;
}
