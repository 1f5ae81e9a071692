#pragma once
// The Apache WebDAV server of one test process, started on first use and stopped when the process ends, and fresh
// collections on it.

#include <atomic>
#include <memory>
#include <string>

#include "Support/ApacheServer.h"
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

}  // namespace drovane::test
