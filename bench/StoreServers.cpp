/*
 * Starts the store tests' two servers on the loopback interface and hands out stores that point at
 * them. Apache gets a configuration built by filling placeholders in the test templates. If its
 * chosen port turns out to be taken, it is started again on a new port. It is then polled until it
 * accepts connections. The S3 server picks its own port and prints it on standard output, where
 * the constructor reads it. Each server keeps its files in its own ScratchFolder.
 */
#include "StoreServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Sync/S3Config.h"
#include "Sync/S3Store.h"
#include "Sync/WebDAVStore.h"

namespace drovane::bench {

namespace {

// Paths are resolved against the source tree, so the test configurations and the S3 server script
// are found whatever the working directory.
const std::filesystem::path sourceRoot = DROVANE_SOURCE_DIR;
// The servers are set up with these same credentials, and the stores built below authenticate or
// sign with them.
constexpr const char* davUser = "bench";
constexpr const char* davPassword = "bench-password";
constexpr const char* s3AccessKey = "AKIDDROVANEBENCH";
constexpr const char* s3SecretKey = "drovane/bench+secret=key";
constexpr const char* s3Region = "eu-test-1";

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, because the
// stream inserts nothing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes behind the inserted value, so a value that contains the field is not
// rewritten again. For example, with @PORT@ set to 8080, "@PORT@/@PORT@" becomes "8080/@PORT@" and
// then "8080/8080".
void replaceAll(std::string& text, const std::string& field, const std::string& value) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port nothing listens on right now; another process may take it first, so callers retry.
int freePort() {
    // Binding to port 0 makes the kernel pick a port, and getsockname reads it back. The probe is
    // closed at once, so the port is free only at that moment.
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    bool ok = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe >= 0) ::close(probe);
    if (!ok) throw std::runtime_error("no free port on the loopback interface");
    return ntohs(address.sin_port);
}

// A successful TCP connect means something listens on the port. This is the readiness check for
// Apache.
bool accepts(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

std::string endpoint(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

// MARK: - Apache

ApacheWebDAV::ApacheWebDAV() {
    // Creates the folders below the scratch root, which the configuration receives as @ROOT@,
    // before Apache loads it.
    std::filesystem::create_directories(root_.path() / "htdocs" / "dav");
    std::filesystem::create_directories(root_.path() / "lock");
    // Creates the password file (-c) holding the one user whose password is given on the command
    // line (-b), hashed with MD5 (-m).
    ChildProcess htpasswd({"/usr/bin/htpasswd", "-b", "-m", "-c", (root_.path() / "htpasswd").string(), davUser,
                           davPassword},
                          {});
    if (htpasswd.wait() != 0) throw std::runtime_error("htpasswd failed");
    // Each attempt probes a new port, because the last one may have been taken between the probe
    // and Apache's bind.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (start()) return;
    throw std::runtime_error("Apache found no free port");
}

// Returns false only when Apache exits and logs that the address is in use. Any other exit, or a
// timeout, throws.
bool ApacheWebDAV::start() {
    port_ = freePort();
    const std::filesystem::path configs = sourceRoot / "tests/Support/apache";
    std::string text = readFile(configs / "base.conf");
    // The site file is spliced in first, so the substitutions below also fill the placeholders
    // inside it.
    replaceAll(text, "@SITE@", readFile(configs / "webdav.conf"));
    // Only root may name another user, and Apache refuses to serve as root: a root run keeps the default.
    replaceAll(text, "@USER@",
               ::geteuid() == 0 ? std::string()
                                : "User #" + std::to_string(::geteuid()) + "\nGroup #" + std::to_string(::getegid()));
    replaceAll(text, "@ROOT@", root_.path().string());
    replaceAll(text, "@PORT@", std::to_string(port_));
    replaceAll(text, "@MODULES_DIR@", "/usr/lib/apache2/modules");
    const std::filesystem::path config = root_.path() / "httpd.conf";
    std::ofstream(config) << text;
    // Deleting the log first stops an earlier attempt's "Address already in use" from being read
    // as this attempt's failure.
    std::filesystem::remove(root_.path() / "error.log");

    // With -X Apache runs as a single foreground process, so the child's exit is Apache's exit.
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/sbin/apache2", "-f", config.string(), "-X"},
                                              ChildProcess::Options{});
    // Checks every 10 ms for up to 20 s whether Apache has exited or accepts connections.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_->running()) {
            process_.reset();
            std::string log = readFile(root_.path() / "error.log");
            if (log.find("Address already in use") != std::string::npos) return false;
            throw std::runtime_error("Apache did not start:\n" + log);
        }
        if (accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process_.reset();
    throw std::runtime_error("Apache did not accept connections in time");
}

std::shared_ptr<RemoteStore> ApacheWebDAV::store(const std::string& folder) const {
    // Every store logs in as the one user that the constructor wrote to htpasswd.
    auto store = std::make_shared<WebDAVStore>(endpoint(port_) + "/dav/" + folder + "/", davUser, davPassword);
    store->verify();  // makes the folder
    return store;
}

// MARK: - S3

S3TestServer::S3TestServer() {
    // The secret key goes to the server through its environment. The access key, region and bucket
    // go on its command line. With pipes set, the server's standard output can be read through
    // output().
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", (sourceRoot / "tests/VaultCore/Stores/S3/s3_test_server.py").string(),
                                 "--root", root_.path().string(), "--access-key", s3AccessKey, "--region", s3Region,
                                 "--bucket", "vault"},
        ChildProcess::Options{.environment = {{"S3_TEST_SECRET_KEY", s3SecretKey}}, .pipes = true, .workingDirectory = {},
                              .quiet = true});  // it reports every request
    // The server prints its port as its first line and serves until its standard input closes.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads until a newline arrives or 30 s pass. The 100 ms poll timeout lets the loop recheck
    // the deadline while the server stays silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd poller{process_->output(), POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0) continue;
        char buffer[64];
        ssize_t count = ::read(process_->output(), buffer, sizeof buffer);
        // End of file or a read error means the server stopped before it finished its first line.
        if (count <= 0) break;
        line.append(buffer, static_cast<size_t>(count));
    }
    try {
        // stoi reads the leading digits and stops at the newline. An empty or non-numeric line
        // throws, and that is reported as a missing port.
        port_ = std::stoi(line);
    } catch (const std::exception&) {
        throw std::runtime_error("the S3 test server printed no port");
    }
}

std::shared_ptr<RemoteStore> S3TestServer::store(const std::string& prefix) const {
    // The bucket name matches the --bucket the server was started with.
    return std::make_shared<S3Store>(S3Config(endpoint(port_), s3Region, "vault", prefix, s3AccessKey), s3SecretKey);
}

}  // namespace drovane::bench
