/*
 * Brings up a one-monitor, one-OSD Ceph cluster and its RADOS Gateway from a filled-in ceph.conf
 * in folder_, each daemon a BackgroundProgram, then makes the test user and the bucket. The
 * constructor retries start() when a daemon ends before its port opens, and turns any exception
 * into one error carrying the daemons' logs. shared() keeps one instance, or its failure, for the
 * whole program. request() signs single S3 calls with SigV4.
 */
#include "Support/CephRGW.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Support/FileContents.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/RunProgram.h"
#include "Support/S3TestServers.h"
#include "Sync/HTTPClient.h"
#include "Sync/SigV4.h"
#include "UUID.h"

namespace drovane::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void replaceAll(std::string& text, const std::string& field, const std::string& value) {
    // The search resumes after the inserted value, so a value that itself contains the field is
    // not expanded again.
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

std::string lowerCaseUUID() {
    std::string text = UUID::random().uuidString();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs a tool of the cluster to its end; ceph's own client waits for ever for a monitor it cannot reach.
std::string runTool(std::vector<std::string> arguments, int seconds) {
    // Runs under timeout, so a hung tool ends with a nonzero status instead of blocking the test.
    arguments.insert(arguments.begin(), {"timeout", std::to_string(seconds)});
    ProgramResult result = runProgram(arguments);
    if (result.exitStatus != 0) {
        std::string command;
        // Index 2 skips "timeout" and its seconds, so the message shows the tool's own command.
        for (size_t i = 2; i < arguments.size(); ++i) command += (i > 2 ? " " : "") + arguments[i];
        throw std::runtime_error(command + " failed (" + std::to_string(result.exitStatus) + "): " + result.output);
    }
    return result.output;
}

// Waits until `port` accepts connections: true, or false when `program` ends first.
bool awaitPort(int port, BackgroundProgram& program, std::chrono::seconds patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (acceptsConnections(port)) return true;
        if (!program.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Running out of patience throws, unlike a program that ended, so the constructor does not
    // retry this case.
    throw std::runtime_error("port " + std::to_string(port) + " never opened");
}

}  // namespace

CephRGW::CephRGW() {
    // A false start(), meaning a daemon ended before its port opened, is retried up to four times
    // with fresh ports; a thrown error is not retried.
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            if (start()) return;
        } catch (const std::exception& error) {
            std::string detail = error.what() + std::string("\n") + logs();
            stop();
            throw std::runtime_error("Ceph's gateway did not start: " + detail);
        }
        stop();
    }
    // A port taken meanwhile, or a daemon refusing to run (a monitor on a nearly full disk): the logs say which.
    throw std::runtime_error("Ceph's gateway did not start: a daemon ended before opening its port, four times:\n" +
                             logs());
}

CephRGW::~CephRGW() { stop(); }

CephRGW& CephRGW::shared() {
    // A gateway that failed to start fails every later use with the same reason, at once.
    static std::unique_ptr<CephRGW> gateway;
    static std::string failure;
    // Only the first call tries to start; after a failure, the saved message is thrown on every
    // call without another attempt.
    if (!gateway && failure.empty()) {
        try {
            gateway = std::make_unique<CephRGW>();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!gateway) throw std::runtime_error(failure);
    return *gateway;
}

bool CephRGW::start() {
    const fs::path root = folder_.path();
    for (const char* folder : {"run", "crash", "monitor", "osd", "gateway"}) {
        // Emptied and remade, so a retry does not find the previous attempt's monitor or OSD data.
        fs::remove_all(root / folder);
        fs::create_directories(root / folder);
    }
    monitorPort_ = freeLoopbackPort();
    // Two calls may return the same free port, so the gateway's port is drawn again until it
    // differs.
    do gatewayPort_ = freeLoopbackPort();
    while (gatewayPort_ == monitorPort_);
    const std::string fsid = lowerCaseUUID();
    std::string text = readText(fs::path(DROVANE_TEST_SOURCE_DIR) / "Support" / "ceph" / "ceph.conf");
    replaceAll(text, "@ROOT@", root.string());
    replaceAll(text, "@FSID@", fsid);
    replaceAll(text, "@MONITOR_PORT@", std::to_string(monitorPort_));
    replaceAll(text, "@GATEWAY_PORT@", std::to_string(gatewayPort_));
    const std::string conf = (root / "ceph.conf").string();
    // The temporary stream is flushed and closed at the end of this statement, before any tool
    // reads the file.
    std::ofstream(conf) << text;

    const std::string monmap = (root / "monmap").string();
    // Builds the monitor map that names monitor a at its v2 address on monitorPort_, with the same
    // fsid as ceph.conf.
    runTool({"monmaptool", "--create", "--clobber", "--addv", "a",
             "[v2:127.0.0.1:" + std::to_string(monitorPort_) + "]", "--fsid", fsid, monmap},
            30);
    // Initialises monitor a's store from that map; the daemon is then run in the foreground and
    // must open its port within 30 seconds.
    runTool({"ceph-mon", "-c", conf, "-i", "a", "--mkfs", "--monmap", monmap}, 60);
    monitor_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{"ceph-mon", "-c", conf, "-i", "a", "-f"},
                                                   root / "monitor.out");
    if (!awaitPort(monitorPort_, *monitor_, std::chrono::seconds(30))) return false;

    const std::string osdUUID = lowerCaseUUID();
    // The output is used as the OSD's id; its trailing whitespace is cut off before it is passed
    // as an argument.
    std::string osd = runTool({"ceph", "-c", conf, "osd", "new", osdUUID}, 60);
    while (!osd.empty() && std::isspace(static_cast<unsigned char>(osd.back()))) osd.pop_back();
    runTool({"ceph-osd", "-c", conf, "-i", osd, "--mkfs", "--osd-uuid", osdUUID}, 60);
    osd_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{"ceph-osd", "-c", conf, "-i", osd, "-f"},
                                               root / "osd.out");
    // The gateway and the user's creation each make the pools they need; they may do so side by side.
    gateway_ = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"radosgw", "-c", conf, "-n", "client.rgw.a", "-f"}, root / "gateway.out");
    // The user is made while the gateway starts; its key pair is the one request() and store()
    // sign with.
    runTool({"radosgw-admin", "-c", conf, "user", "create", "--uid=test", "--display-name=test",
             std::string("--access-key=") + accessKey, std::string("--secret=") + secretKey},
            120);
    if (!awaitPort(gatewayPort_, *gateway_, std::chrono::seconds(120))) return false;
    // Made only once the gateway's port is open; createBucket still retries for up to 60 seconds.
    createBucket();
    return true;
}

void CephRGW::stop() {
    // Gateway first, then the OSD, then the monitor; what they keep goes with the folder, so none needs to linger.
    for (auto* program : {&gateway_, &osd_, &monitor_}) program->reset();
}

void CephRGW::createBucket() const {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string last;
    while (Clock::now() < deadline) {
        try {
            // An empty key addresses the bucket itself, so this is a PUT on /vault; any non-200
            // answer or thrown error is kept as the reason and retried after 50 ms.
            auto [body, response] = request("PUT", "");
            if (response.status == 200) return;
            last = "status " + std::to_string(response.status) + ": " + toString(body);
        } catch (const std::exception& error) {
            last = error.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the bucket could not be created: " + last);
}

void CephRGW::makeBucket(const std::string& name) const {
    auto [body, response] = request("PUT", "", {}, {}, name);
    if (response.status != 200)
        throw std::runtime_error("the bucket " + name + " could not be made: status " +
                                 std::to_string(response.status) + ": " + toString(body));
}

std::pair<Bytes, HTTPResponse> CephRGW::request(const std::string& method, const std::string& key,
                                                const std::map<std::string, std::string>& headers, ByteView body,
                                                const std::string& inBucket) const {
    const std::string url = endpoint() + "/" + inBucket + (key.empty() || key.front() == '?' ? "" : "/") + key;
    SigV4::Credentials credentials{accessKey, SecureBytes::fromUTF8(secretKey)};
    HTTPRequest request{method, url, {}, Bytes(body.begin(), body.end()), 30};
    for (const auto& header : headers) request.headers.push_back(header);
    // The signature covers the caller's headers and the body's SHA-256, and the headers it returns
    // are appended after them.
    for (const auto& header :
         SigV4::sign(method, url, headers, SigV4::sha256Hex(body), now(), region, "s3", credentials))
        request.headers.push_back(header);
    return HTTPClient(SyncNetwork::session(), "s3").send(request);
}

std::string CephRGW::logs() const {
    std::string text;
    for (const char* name : {"monitor.out", "mon.a.log", "osd.out", "osd.0.log", "gateway.out", "client.rgw.a.log"}) {
        std::string log = readText(folder_ / name);
        // Only the last 3000 characters of each log are kept, marked by a leading "..."; empty
        // logs are left out.
        if (log.size() > 3000) log = "..." + log.substr(log.size() - 3000);
        if (!log.empty()) text += "--- " + std::string(name) + "\n" + log + "\n";
    }
    return text;
}

std::string CephRGW::endpoint() const { return "http://127.0.0.1:" + std::to_string(gatewayPort_); }

S3Config CephRGW::config(const std::string& prefix, const std::string& inBucket) const {
    return S3Config(endpoint(), region, inBucket, prefix, accessKey);
}

std::unique_ptr<S3Store> CephRGW::store(std::string prefix, const std::string& inBucket) const {
    if (prefix.empty()) prefix = uniqueS3Prefix();
    return std::make_unique<S3Store>(config(prefix, inBucket), secretKey);
}

}  // namespace drovane::test
