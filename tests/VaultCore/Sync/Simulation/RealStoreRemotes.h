#pragma once
// Fresh, empty remotes over the real stores that the sync tests run against: a folder, a bare Git repository over
// file://, Apache WebDAV and Ceph's RADOS Gateway, with the servers the last two need. A server starts once per test
// program, from the main thread; each call of an opener's maker is a remote of its own.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/ApacheWebDAV.h"
#include "Support/CephRGW.h"
#include "Support/S3TestServers.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Sync/FolderStore.h"
#include "VaultCore/Stores/Git/GitSandbox.h"

namespace drovane::test {

inline RemoteOpener folderRemote() {
    auto root = std::make_shared<TempDir>();
    return [root](int) { return std::make_shared<FolderStore>(root->path()); };
}

// Each computer keeps its Git work tree in a cache folder of its own.
inline RemoteOpener gitRemote() {
    auto sandbox = std::make_shared<GitSandbox>();
    const std::string url = GitSandbox::fileURL(sandbox->makeBareRepository());
    return [sandbox, url](int computer) -> std::shared_ptr<RemoteStore> {
        return sandbox->store(url, "computer-" + std::to_string(computer));
    };
}

inline RemoteOpener webDAVRemote() {
    const std::string base = freshCollection();
    WebDAVStore(base, davUser, davPassword).verify();
    return [base](int) { return std::make_shared<WebDAVStore>(base, davUser, davPassword); };
}

inline RemoteOpener cephRemote() {
    const std::string prefix = uniqueS3Prefix();
    return [prefix](int) { return std::shared_ptr<RemoteStore>(CephRGW::shared().store(prefix)); };
}

// Throw, with the reason, when the server does not come up.
inline void startApache() { apache(); }
inline void startCeph() { CephRGW::shared(); }

// Starts a store's server when it has one (`start` may be empty); a server that does not come up fails the test
// with its reason, before any schedule.
inline testing::AssertionResult serverStarted(const std::function<void()>& start) {
    if (!start) return testing::AssertionSuccess();
    try {
        start();
        return testing::AssertionSuccess();
    } catch (const std::exception& error) {
        return testing::AssertionFailure() << error.what();
    }
}

}  // namespace drovane::test
