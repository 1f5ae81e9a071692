#pragma once
// The browsers the bridge has served since the program started: a browser counts once a host it started has had the
// reply to a request (BridgeServer::onBrowserServed). The Browsers settings page says "Connected" only for these, since
// a manifest in place says no more than that the browser may start the host. Main thread only.

#include <QObject>
#include <optional>
#include <set>
#include <string>

#include "Bridge/NativeMessagingInstaller.h"

namespace drovane {

class ServedBrowsers : public QObject {
    Q_OBJECT
  public:
    using Browser = NativeMessagingInstaller::Browser;

    explicit ServedBrowsers(QObject* parent = nullptr) : QObject(parent) {}

    bool contains(Browser browser) const { return served_.contains(browser); }
    // Counts the browser whose executable (as the peer check found it) is `executable`; another program counts for
    // nothing. Announces a browser the first time, and answers it then.
    std::optional<Browser> add(const std::string& executable);

  signals:
    void changed();

  private:
    std::set<Browser> served_;
};

}  // namespace drovane
