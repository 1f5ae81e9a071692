#include "Platform/SystemNetworkMonitor.h"

namespace drovane {

SystemNetworkMonitor::SystemNetworkMonitor(QObject* parent) : NetworkMonitor(parent) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information) return;
    available_ = true;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                emit reachabilityChanged(isReachable(reachability));
            });
}

bool SystemNetworkMonitor::isReachable(QNetworkInformation::Reachability reachability) {
    // Unknown counts as reachable too: the coordinator starts out assuming a network, and a backend that cannot
    // tell must not hold sync back.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

}  // namespace drovane
