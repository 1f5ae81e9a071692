// SyncCoordinator::check and test: a sync method tried against its remote before it is saved.
#include <string>
#include <vector>

#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Sync/FolderStore.h"
#include "Sync/GitHubStore.h"
#include "Sync/GitStore.h"
#include "Sync/HTTPClient.h"
#include "Sync/RemotePaths.h"
#include "Sync/S3Store.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncError.h"
#include "Sync/WebDAVStore.h"
#include "URL.h"

namespace drovane {

namespace {

// Proves the store can be reached and signed in to; the sentence that says so.
std::string verify(RemoteStore& store) {
    // The sentence names whatever GitHubStore::verify returns, as "Connected to <that>."; each
    // store's verify throws on failure, which ends the check before any sentence is built.
    if (auto* github = dynamic_cast<GitHubStore*>(&store)) return "Connected to " + github->verify() + ".";
    if (auto* webdav = dynamic_cast<WebDAVStore*>(&store)) {
        webdav->verify();
        // A base URL that does not parse, or parses without a host, gives "Signed in to the
        // server.".
        std::optional<URL> url = URL::parse(webdav->baseURL());
        return "Signed in to " + (url && !url->host.empty() ? url->host : std::string("the server")) + ".";
    }
    if (auto* s3 = dynamic_cast<S3Store*>(&store)) {
        s3->verify();
        return "Bucket " + s3->config().bucket + " is reachable.";
    }
    if (auto* git = dynamic_cast<GitStore*>(&store)) {
        git->verify();
        return "Repository is reachable.";
    }
    // A folder must take what the first sync writes: reading alone would pass a read-only one.
    if (auto* folder = dynamic_cast<FolderStore*>(&store)) folder->verify();
    // A store of none of the five kinds checked above also gets this sentence, without any verify
    // call.
    return "Folder reachable.";
}

std::string checkRemote(const RemoteConfig& config, const std::optional<std::string>& typedSecret,
                        const std::shared_ptr<VaultStore>& vault) {
    RemoteSecret secret{typedSecret};
    // A typed secret wins only when it is present and not empty; otherwise the credential stored
    // in the open vault is used, and without a vault the store is built with the typed value as it
    // is (absent or empty).
    if ((!secret.text || secret.text->empty()) && vault) secret.text = config.resolveSecret(*vault);
    std::shared_ptr<RemoteStore> store = config.makeStore(secret.text);

    std::vector<std::string> lines{verify(*store)};
    // Only WebDAV and S3 are probed; a notEnforced result throws SyncError::remote with code 0 and
    // the probe's reason in brackets, and any other result adds the protection sentence.
    if (config.kind() == RemoteConfig::Kind::webdav || config.kind() == RemoteConfig::Kind::s3) {
        ProbeResult probe = store->probeConditionalWrites();
        if (probe.kind == ProbeResult::Kind::notEnforced)
            throw SyncError::remote(0, "This server does not protect against two devices overwriting each other (" +
                                           probe.reason +
                                           "). Drovane will not use it. Pick a different server or another sync "
                                           "method.");
        lines.emplace_back("The server protects against overwriting changes from another device.");
    }
    lines.emplace_back(store->get(RemotePaths::manifest) ? "A vault is already there."
                                                         : "No vault there yet; the first sync creates it.");
    std::string text;
    // Joins with single spaces, e.g. "Folder reachable. No vault there yet; the first sync creates
    // it.".
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

}  // namespace

void SyncCoordinator::check(const RemoteConfig& config, const std::optional<std::string>& typedSecret,
                            std::function<void(Outcome<QString>)> done) {
    // The session's store is read here on the main thread; the work copies the configuration, the
    // secret and that pointer, so it does not depend on the caller's arguments or the session once
    // it runs.
    std::shared_ptr<VaultStore> vault = session_.store();
    services_.executor.run(
        this, WorkPriority::userInitiated,
        [config, secret = RemoteSecret{typedSecret}, vault] {
            return QString::fromStdString(checkRemote(config, secret.text, vault));
        },
        std::move(done));
}

void SyncCoordinator::test(const RemoteConfig& config, const std::optional<std::string>& secret,
                           std::function<void(QString, bool)> done) {
    check(config, secret, [config, done = std::move(done)](Outcome<QString> outcome) {
        if (outcome.succeeded()) {
            done(outcome.value(), true);
            return;
        }
        // The copy of the configuration taken into the callback picks describe()'s credential
        // texts for this method.
        const QString text = describe(outcome.error(), config);
        SyncLog::write(SyncLog::Level::error, "sync", "test connection failed: " + text.toStdString());
        done(text, false);
    });
}

}  // namespace drovane
