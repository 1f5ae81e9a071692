#pragma once
// How the host gets a bridge connection that the application has accepted, without letting other programs of the
// user read its own memory at any moment.
//
// The application serves a peer only when it can read that peer's executable (/proc/PID/exe), and the kernel lets a
// program read another's executable only while the other is dumpable (or with CAP_SYS_PTRACE). The host is never
// dumpable: it holds requests and replies, and a /proc/PID/mem descriptor another program opened while it was
// dumpable would go on reading its memory after it stopped being so. So a helper connects for it: this program
// started afresh with `helperArgument`, whose memory holds nothing of the host's, on /dev/null with nothing open but
// the socket and a line to the host. The helper stays until the application has answered the greeting
// (BridgeGreeting), since the peer check looks at its process: the helper, its parent the host, and the host's
// parent the browser.
//
// Every wait is bounded, so an application that never answers costs a request a few seconds, not the connection.

#include <optional>
#include <string>

#include "Platform/FileDescriptor.h"

namespace drovane::BridgeConnection {

// The argument that makes drovane-host the helper: drovane-host <helperArgument> <socket path>.
inline constexpr const char* helperArgument = "--bridge-connect";

enum class Outcome {
    accepted,       // connected, and the application took the greeting
    refused,        // connected, but the application closed the connection or did not answer in time
    noApplication,  // nothing listens on the socket
};

struct Connection {
    Outcome outcome = Outcome::noApplication;
    FileDescriptor socket;  // open when accepted: connected and blocking
};

// Connects to `socketPath` through a helper started from `program` (this executable) and greets the application.
Connection open(const std::string& socketPath, const std::string& program);

// The helper's part, when main() finds helperArgument: connects descriptor 3 to `socketPath`, says on descriptor 4
// whether that worked, then waits until the host closes its end (or for at most half a minute). The exit status.
int runHelper(const char* socketPath);

}  // namespace drovane::BridgeConnection
