#pragma once
// Whether this computer can reach a network, as far as the system knows. The sync coordinator syncs again shortly
// after the network comes back. The program's source is Platform/SystemNetworkMonitor; tests emit the signal
// themselves. Main thread only.

#include <QObject>

namespace drovane {

class NetworkMonitor : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    // Every report of the system, also one that repeats the last (reachable: some network path is usable).
    void reachabilityChanged(bool reachable);
};

}  // namespace drovane
