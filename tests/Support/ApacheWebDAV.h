#pragma once
// The Apache WebDAV server of one test process, started on first use and stopped when the process ends, and fresh
// collections on it.

#include <atomic>
#include <memory>
#include <string>

#include "Support/ApacheServer.h"
#include "Sync/HTTPClient.h"
#include "Sync/WebDAVStore.h"

namespace drovane::test {

inline const std::string davUser = "alice";
inline const std::string davPassword = "correct horse:battery";

inline ApacheServer& apache() {
    static ApacheServer server(
        {.siteConfig = ApacheServer::config("webdav.conf"), .users = {{davUser, davPassword}}, .folders = {"dav"}});
    return server;
}

// The address of a collection no test has used yet; it does not exist until a store creates it.
inline std::string freshCollection() {
    static std::atomic<int> counter{0};
    return apache().url("/dav/vault" + std::to_string(++counter) + "/");
}

// A store over a fresh collection that verify() has made.
inline std::unique_ptr<WebDAVStore> freshStore() {
    auto store = std::make_unique<WebDAVStore>(freshCollection(), davUser, davPassword);
    store->verify();
    return store;
}

// Takes the write lock the store takes before writing `path` below the collection `base`, with the same timeout,
// and never gives it back: what a computer killed in the middle of its write leaves on the server. Returns the
// LOCK's status (200 or 201 when granted).
inline int leaveWriteLock(const std::string& base, const std::string& path) {
    HTTPClient http(SyncNetwork::session(), "webdav");
    HTTPRequest request{"LOCK", base + path,
                        {{"Content-Type", "application/xml"},
                         {"Depth", "0"},
                         {"Timeout", "Second-" + std::to_string(WebDAVStore::lockTimeout.count())},
                         {"Authorization", "Basic " + base64Encode(asBytes(davUser + ":" + davPassword))}},
                        toBytes("<?xml version=\"1.0\"?><d:lockinfo xmlns:d=\"DAV:\"><d:lockscope><d:exclusive/>"
                                "</d:lockscope><d:locktype><d:write/></d:locktype></d:lockinfo>")};
    return http.send(request).second.status;
}

}  // namespace drovane::test
