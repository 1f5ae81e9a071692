/*
 * Starts the two S3 test servers as child processes through ServerProcess, each storing its
 * objects in its own TempDir, and builds S3Store clients pointed at them. Each endpoint is a
 * loopback URL on the port the server printed at startup, and a store asked for without a prefix
 * gets a unique one, so tests sharing a server do not see each other's objects.
 */
#include "Support/S3TestServers.h"

#include <filesystem>
#include <stdexcept>

#include "UUID.h"

namespace drovane::test {

namespace {

// DROVANE_TEST_SOURCE_DIR is the tests folder, so its parent is the source root, which holds
// third_party.
const std::filesystem::path sourceRoot = std::filesystem::path(DROVANE_TEST_SOURCE_DIR).parent_path();
const std::filesystem::path scripts = std::filesystem::path(DROVANE_TEST_SOURCE_DIR) / "VaultCore/Stores/S3";

std::string loopback(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

std::string uniqueS3Prefix() { return "run-" + UUID::random().uuidString() + "/"; }

S3TestServer::S3TestServer(Options options) {
    std::vector<std::string> arguments{"/usr/bin/python3", (scripts / "s3_test_server.py").string(),
                                       "--root",           folder_.path().string(),
                                       "--access-key",     accessKey,
                                       "--region",         region,
                                       "--page-size",      std::to_string(options.pageSize),
                                       "--write-delay",    std::to_string(options.writeDelaySeconds)};
    // Each bucket becomes its own "--bucket" pair; the default options give one bucket, "vault".
    for (const std::string& bucket : options.buckets) arguments.insert(arguments.end(), {"--bucket", bucket});
    // The secret key reaches the server through its environment rather than its command line.
    // folder_ is built before this body runs and destroyed after process_, so the folder outlives
    // the server.
    process_ = std::make_unique<ServerProcess>(
        arguments, std::vector<std::string>{std::string("S3_TEST_SECRET_KEY=") + secretKey});
}

std::string S3TestServer::endpoint() const { return loopback(process_->port()); }

S3Config S3TestServer::config(const std::string& prefix, const std::string& bucket) const {
    return S3Config(endpoint(), region, bucket, prefix, accessKey);
}

std::unique_ptr<S3Store> S3TestServer::store(std::string prefix, const std::string& bucket,
                                             const std::string& secret) const {
    // An empty prefix is replaced by a fresh "run-<uuid>/" one.
    if (prefix.empty()) prefix = uniqueS3Prefix();
    return std::make_unique<S3Store>(config(prefix, bucket), secret);
}

S3rverServer::S3rverServer() {
    const std::filesystem::path modules = sourceRoot / "third_party/s3rver";
    // Checking before spawning makes a missing install fail with the setup hint instead of as a
    // server that printed no port.
    if (!std::filesystem::exists(modules / "node_modules/s3rver/package.json"))
        throw std::runtime_error("s3rver is not installed in " + modules.string() + "; run scripts/setup");
    process_ = std::make_unique<ServerProcess>(std::vector<std::string>{
        "/usr/bin/node", (scripts / "s3rver_server.js").string(), modules.string(), folder_.path().string(), bucket});
}

std::string S3rverServer::endpoint() const { return loopback(process_->port()); }

std::unique_ptr<S3Store> S3rverServer::store(std::string prefix) const {
    if (prefix.empty()) prefix = uniqueS3Prefix();
    // The region and credentials are fixed here; unlike S3TestServer there is no choice of bucket
    // or secret.
    return std::make_unique<S3Store>(S3Config(endpoint(), "us-east-1", bucket, prefix, accessKey), secretKey);
}

}  // namespace drovane::test
