#include "Support/UpdateServerStandIn.h"

#include <sodium.h>

#include <cctype>

#include "Update/UpdateFeed.h"
#include "Update/UpdateVerification.h"

namespace drovane::test {

namespace {

std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The host of a Host header, without its port.
std::string hostOf(const LoopbackHTTPServer::Request& request) {
    std::string host = lowercased(request.header("host"));
    // find gives npos when there is no colon, and substr(0, npos) keeps the whole host; e.g.
    // "Example.COM:443" becomes "example.com".
    return host.substr(0, host.find(':'));
}

}  // namespace

SigningKey SigningKey::generate() {
    // A negative result from sodium_init means libsodium cannot be used, so key generation stops
    // with an exception.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    SigningKey key{Bytes(crypto_sign_PUBLICKEYBYTES), Bytes(crypto_sign_SECRETKEYBYTES)};
    crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
    return key;
}

std::string SigningKey::publicKeyBase64() const { return base64Encode(publicKey); }

std::string SigningKey::signBase64(ByteView data) const {
    Bytes signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), secretKey.data());
    return base64Encode(signature);
}

std::string UpdateServerStandIn::Release::path() const { return "/download/Drovane-" + version + ".tar.xz"; }

std::string UpdateServerStandIn::Release::feedJSON() const {
    return R"({"version":")" + version + R"(","url":")" + url + R"(","size":)" + std::to_string(size) +
           R"(,"sha256":")" + sha256 + R"(","signature":")" + signature + R"(","notes":"Fixes."})";
}

std::string_view UpdateServerStandIn::allowedHost() { return UpdateFeed::allowedHost; }

UpdateServerStandIn::UpdateServerStandIn()
    : identity_(makeSelfSignedCertificate(folder_.path(), {std::string(allowedHost()), std::string(otherHost)})),
      key_(SigningKey::generate()),
      server_([this](const LoopbackHTTPServer::Request& request) { return handle(request); },
              LoopbackHTTPServer::Serving::concurrently, identity_) {}

HTTPSession::Options UpdateServerStandIn::network() const {
    const std::string to = ":443:127.0.0.1:" + std::to_string(server_.port());
    return {identity_.certificateFile.string(), {std::string(allowedHost()) + to, std::string(otherHost) + to}};
}

UpdateServerStandIn::Release UpdateServerStandIn::makeRelease(const std::string& version, size_t size) const {
    Bytes archive(size);
    // The bytes are deterministic but vary with position and with the version's length, so
    // releases of different versions differ; e.g. index 1 of version "2.0" is 31 + 0 + 3 = 34.
    for (size_t i = 0; i < size; ++i) archive[i] = static_cast<uint8_t>(i * 31 + i / 253 + version.size());
    return makeRelease(version, std::move(archive));
}

UpdateServerStandIn::Release UpdateServerStandIn::makeRelease(const std::string& version, Bytes archive) const {
    Release release;
    release.version = version;
    release.archive = std::move(archive);
    const size_t size = release.archive.size();
    release.url = "https://" + std::string(allowedHost()) + release.path();
    release.size = static_cast<int64_t>(size);
    release.sha256 = UpdateVerification::sha256(release.archive);
    release.signature = key_.signBase64(release.archive);
    return release;
}

void UpdateServerStandIn::answer(const std::string& path, std::string rawAnswer, std::string_view host) {
    std::lock_guard lock(mutex_);
    // The key has the same form handle looks up: lowercased host, a space, then the path.
    answers_[lowercased(host) + " " + path] = std::move(rawAnswer);
}

void UpdateServerStandIn::serveFeed(const Release& release) {
    answer("/api/update",
           LoopbackHTTPServer::response(200, release.feedJSON(), {{"Content-Type", "application/json"}}));
}

void UpdateServerStandIn::serveArchive(const Release& release) {
    answer(release.path(), LoopbackHTTPServer::response(200, toString(release.archive)));
}

void UpdateServerStandIn::reset() {
    waitForAnswers();
    std::lock_guard lock(mutex_);
    answers_.clear();
    // Recording the current count, rather than clearing the server's list, hides earlier requests
    // from requests().
    firstRequest_ = server_.requests().size();
}

bool UpdateServerStandIn::waitForAnswers() const { return server_.waitForAnswers(server_.requests().size()); }

std::vector<LoopbackHTTPServer::Request> UpdateServerStandIn::requests() const {
    auto all = server_.requests();
    std::lock_guard lock(mutex_);
    // min keeps the start inside the list if the server holds fewer requests than the recorded
    // cutoff.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(firstRequest_, all.size())), all.end()};
}

size_t UpdateServerStandIn::requestsTo(std::string_view host) const {
    size_t count = 0;
    // Each match adds 1 because a bool converts to 0 or 1.
    for (const auto& request : requests()) count += hostOf(request) == lowercased(host);
    return count;
}

std::string UpdateServerStandIn::handle(const LoopbackHTTPServer::Request& request) {
    // The query is dropped, so /api/update?x=1 gets the answer set for /api/update.
    std::string path = request.target.substr(0, request.target.find('?'));
    std::lock_guard lock(mutex_);
    auto found = answers_.find(hostOf(request) + " " + path);
    // A host and path pair with no answer set gets a 404.
    return found == answers_.end() ? LoopbackHTTPServer::response(404, "not here") : found->second;
}

}  // namespace drovane::test
