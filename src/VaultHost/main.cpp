// drovane-host: the native-messaging host that a browser starts for the Drovane extension. It relays each framed
// JSON request from standard input to the application's bridge socket, stamped with the calling extension's
// identity, and writes the application's one reply back to standard output. When the application does not answer
// it starts it and waits for its socket. Single-threaded; every read and write blocks.
//
// Requests and replies may carry passwords ("save", "fill"): the host makes itself not dumpable before anything
// else, so that other programs of the user cannot read its memory, and stays so; a helper makes its bridge
// connections (BridgeConnection.h). It wipes each frame and read buffer once relayed, and its heap wipes every block
// it frees (WipingHeap.cpp).
//
// Exit status: 0 at the end of standard input, 1 when a frame on standard input announces more than 1 MiB.

#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "AppIdentity.h"
#include "AppLauncher.h"
#include "BridgeConnection.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "HostRequest.h"
#include "Platform/FileDescriptor.h"
#include "VaultError.h"

namespace drovane {
namespace {

using JSON = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t readBufferSize = 65536;
// How long the application gets to bring its socket up after a launch, and how often we look.
constexpr auto appStartWindow = std::chrono::seconds(6);
constexpr auto appStartRetryInterval = std::chrono::milliseconds(200);

// The calling extension's identity: the Chromium origin argument, else the Firefox add-on identifier (which
// follows the manifest path), else the last argument; empty without arguments.
std::string callerOrigin(int argc, char** argv) {
    if (argc < 2) return "";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("chrome-extension://")) return argv[i];
    for (int i = 1; i < argc; ++i) {
        std::string_view argument(argv[i]);
        if (argument.find('@') != std::string_view::npos || (argument.starts_with('{') && argument.ends_with('}')))
            return argv[i];
    }
    return argv[argc - 1];
}

// This program's file as the kernel named it at start: the helper runs the same path, which is what the application
// expects of its host even should the file be replaced meanwhile (an update swaps the whole folder).
std::string ownExecutable() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : path.string();
}

class Relay {
  public:
    Relay(std::string socketPath, std::string origin, std::string program)
        : socketPath_(std::move(socketPath)), origin_(std::move(origin)), program_(std::move(program)) {}

    int run() {
        for (;;) {
            std::optional<Bytes> payload;
            try {
                payload = stdinDecoder_.next();
            } catch (const VaultError&) {
                return 1;  // the stream can no longer be trusted
            }
            if (payload) {
                handle(*payload);
                wipe(*payload);
                wipeStackBelow();  // the JSON writer keeps the text it escapes in a buffer on the stack
                continue;
            }
            ssize_t count = UnixSocket::readSome(STDIN_FILENO, readBuffer_);
            if (count <= 0) return 0;  // a partial frame left at the end is dropped
            takeRead(stdinDecoder_, count);
        }
    }

  private:
    void handle(const Bytes& payload) {
        HostRequest::Stamped request = HostRequest::stamp(payload, origin_);
        const JSON& id = request.id;
        if (!request.forwarded) return reply(id, "bad_request");
        Bytes framed = NativeMessageFraming::frame(asBytes(*request.forwarded));
        wipe(*request.forwarded);

        if (!appFD_.isOpen()) {
            const BridgeConnection::Outcome outcome = connectStartingApp();
            if (outcome != BridgeConnection::Outcome::accepted) {
                wipe(framed);
                return reply(id,
                             outcome == BridgeConnection::Outcome::refused ? "app_disconnected" : "app_not_running");
            }
        }
        const bool written = UnixSocket::writeAll(appFD_.get(), framed);
        wipe(framed);
        if (!written) {
            appFD_.reset();
            return reply(id, "app_disconnected");
        }
        auto answer = readFrame(appFD_.get());
        if (!answer) {
            appFD_.reset();
            return reply(id, "app_disconnected");
        }
        writeFrame(*answer);  // passed on as the application wrote it
        wipe(*answer);
    }

    // Hands the `count` bytes just read into readBuffer_ to `decoder`, and wipes them from the buffer.
    void takeRead(NativeMessageFraming::Decoder& decoder, ssize_t count) {
        decoder.append(ByteView(readBuffer_.data(), static_cast<size_t>(count)));
        sodium_memzero(readBuffer_.data(), static_cast<size_t>(count));
    }

    BridgeConnection::Outcome connectStartingApp() {
        BridgeConnection::Outcome outcome = connect();
        if (outcome != BridgeConnection::Outcome::noApplication) return outcome;
        launchApp();
        const auto deadline = Clock::now() + appStartWindow;
        while (outcome == BridgeConnection::Outcome::noApplication && Clock::now() < deadline) {
            std::this_thread::sleep_for(appStartRetryInterval);
            outcome = connect();
        }
        return outcome;
    }

    BridgeConnection::Outcome connect() {
        BridgeConnection::Connection connection = BridgeConnection::open(socketPath_, program_);
        appFD_ = std::move(connection.socket);
        return connection.outcome;
    }

    // One reply frame from the application; nullopt when the stream ends or errs first, or announces too much.
    // The application sends exactly one reply per request, so nothing after it is kept.
    std::optional<Bytes> readFrame(int fd) {
        NativeMessageFraming::Decoder decoder;
        for (;;) {
            try {
                if (auto payload = decoder.next()) return payload;
            } catch (const VaultError&) {
                return std::nullopt;
            }
            ssize_t count = UnixSocket::readSome(fd, readBuffer_);
            if (count <= 0) return std::nullopt;
            takeRead(decoder, count);
        }
    }

    void reply(const JSON& id, const char* error) {
        std::string serialised;
        try {
            serialised = JSON{{"id", id}, {"ok", false}, {"error", error}}.dump();
        } catch (const JSON::exception&) {
            return;
        }
        writeFrame(asBytes(serialised));
    }

    // When the browser has closed its end the write fails; the next read of standard input then reports its end.
    // Browsers give the host pipes, written plainly; send(2) is kept for a standard output that is a socket.
    static void writeFrame(ByteView payload) {
        static const bool socket = UnixSocket::isSocket(STDOUT_FILENO);
        Bytes frame = NativeMessageFraming::frame(payload);
        if (socket)
            UnixSocket::writeAll(STDOUT_FILENO, frame);
        else
            UnixSocket::writeAllPlain(STDOUT_FILENO, frame);
        wipe(frame);
    }

    const std::string socketPath_;
    const std::string origin_;
    const std::string program_;  // this executable, which the helper runs again
    FileDescriptor appFD_;       // the accepted connection to the application; closed while there is none
    NativeMessageFraming::Decoder stdinDecoder_;
    // Both streams are read through this one buffer; each read is handed to a decoder before the next.
    Bytes readBuffer_ = Bytes(readBufferSize);
};

}  // namespace
}  // namespace drovane

int main(int argc, char** argv) {
    // The helper that connects for the host holds nothing, and must be readable for the application's peer check.
    if (argc == 3 && std::string_view(argv[1]) == drovane::BridgeConnection::helperArgument)
        return drovane::BridgeConnection::runHelper(argv[2]);
    // Before anything is read: no other program of the user may attach to us or read our memory, ever.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A browser that closes our standard output mid-reply must not end us by signal.
    ::signal(SIGPIPE, SIG_IGN);
    drovane::Relay relay(drovane::AppIdentity::bridgeSocketURL().string(), drovane::callerOrigin(argc, argv),
                         drovane::ownExecutable());
    return relay.run();
}
