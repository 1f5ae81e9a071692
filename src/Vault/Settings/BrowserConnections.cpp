/*
 * Keeps the Browsers page's view of each installed browser's native-messaging manifest and of the
 * bridge. refresh() sorts each manifest into a ManifestState, replaces the whole map at once and
 * emits changed(). state() only reads that map. install(), remove() and the ServedBrowsers signal
 * all end in refresh(), so every path that can change a state leads to the same re-read. The
 * static helpers turn states and browsers into the page's wording.
 */
#include "Settings/BrowserConnections.h"

#include <exception>

#include "Bridge/ServedBrowsers.h"

namespace drovane {

BrowserConnections::BrowserConnections(Installation installation, std::function<bool()> bridgeRunning,
                                       const ServedBrowsers* served, QObject* parent)
    : QObject(parent),
      installation_(std::move(installation)),
      bridgeRunning_(std::move(bridgeRunning)),
      served_(served) {
    // A newly served browser re-runs the full manifest read rather than patching one entry, so
    // connected is only ever set by refresh()'s checks.
    if (served_) connect(served_, &ServedBrowsers::changed, this, &BrowserConnections::refresh);
}

std::vector<BrowserConnections::Browser> BrowserConnections::browsers() const {
    std::vector<Browser> installed;
    for (Browser browser : NativeMessagingInstaller::allBrowsers)
        if (installation_.isInstalled(browser)) installed.push_back(browser);
    return installed;
}

BrowserConnections::ManifestState BrowserConnections::state(Browser browser) const {
    const auto found = states_.find(browser);
    // A browser absent from the map, such as one installed after the last refresh(), reads as
    // missing.
    return found == states_.end() ? ManifestState::missing : found->second;
}

BrowserConnections::BridgeState BrowserConnections::bridgeState() const {
    // An empty callback counts as not running; it is tested before the call because calling an
    // empty std::function throws.
    return bridgeRunning_ && bridgeRunning_() ? BridgeState::listening : BridgeState::notRunning;
}

void BrowserConnections::refresh() {
    // Built apart and moved in at the end, so a browser that is no longer installed drops out
    // instead of keeping its old state.
    std::map<Browser, ManifestState> states;
    for (Browser browser : browsers()) {
        std::error_code error;
        std::optional<std::string> host;
        // The checks run in this order and the first that matches wins; an error from the
        // existence check counts as missing. Example: a readable manifest whose host can run but
        // differs from installation_.host is stale, even if the bridge has served that browser.
        if (!std::filesystem::exists(NativeMessagingInstaller::manifestPath(browser), error))
            states[browser] = ManifestState::missing;
        else if (!(host = NativeMessagingInstaller::manifestHost(browser)))
            states[browser] = ManifestState::unreadable;
        else if (NativeMessagingInstaller::hostProblem(*host))
            states[browser] = ManifestState::hostMissing;
        else if (*host != installation_.host.string())
            states[browser] = ManifestState::stale;
        else if (served_ && served_->contains(browser))
            states[browser] = ManifestState::connected;
        else
            states[browser] = ManifestState::installed;
    }
    states_ = std::move(states);
    // Emitted on every refresh, whether or not any state changed.
    emit changed();
}

void BrowserConnections::install(Browser browser) {
    try {
        NativeMessagingInstaller::install(browser, installation_.host);
        message_.reset();
    } catch (const std::exception& error) {
        message_ = QString::fromStdString(error.what());
    }
    // Runs after a failure too, so the row shows whatever is on disk after either outcome.
    refresh();
}

void BrowserConnections::remove(Browser browser) {
    NativeMessagingInstaller::remove(browser);
    refresh();
}

void BrowserConnections::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    emit changed();
}

QString BrowserConnections::displayName(Browser browser) {
    const std::string_view name = NativeMessagingInstaller::displayName(browser);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString BrowserConnections::statusText(ManifestState state) {
    switch (state) {
        case ManifestState::connected:
            return QStringLiteral("Connected");
        case ManifestState::installed:
            return QStringLiteral("Installed, not connected yet");
        case ManifestState::stale:
            return QStringLiteral("Points at another copy of the app");
        case ManifestState::hostMissing:
            return QStringLiteral("Not connected: the drovane-host it names is missing or cannot run");
        case ManifestState::unreadable:
            return QStringLiteral("Not connected: its manifest cannot be read");
        case ManifestState::missing:
            // Falls to the shared return below, which also answers for any value outside the named
            // states.
            break;
    }
    return QStringLiteral("Not connected");
}

QString BrowserConnections::bridgeText(BridgeState state) {
    return state == BridgeState::listening ? QStringLiteral("Bridge listening") : QStringLiteral("Bridge not running");
}

QString BrowserConnections::removeHelp(Browser browser) {
    return QStringLiteral("Remove ") + displayName(browser) + QStringLiteral(" connection");
}

}  // namespace drovane
