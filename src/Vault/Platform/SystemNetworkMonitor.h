#pragma once
// The network's reachability as the system reports it, through QNetworkInformation (on Linux its NetworkManager
// backend). Every report the backend sends is passed on: any reachability but "disconnected" counts as reachable,
// since a vault may sync with a server on the local network. Without a backend (no NetworkManager, no system bus)
// nothing is ever reported, and sync carries on with its other triggers. Main thread only.

#include <QNetworkInformation>

#include "Sync/NetworkMonitor.h"

namespace drovane {

class SystemNetworkMonitor : public NetworkMonitor {
    Q_OBJECT
  public:
    explicit SystemNetworkMonitor(QObject* parent = nullptr);

    // Whether a backend answers.
    bool isAvailable() const { return available_; }

    static bool isReachable(QNetworkInformation::Reachability reachability);

  private:
    bool available_ = false;
};

}  // namespace drovane
