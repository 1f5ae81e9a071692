/*
 * Builds the link menu's entries from one snapshot of the running applications. from drops entries
 * without an id, this program and repeated ids, then sorts the rest by name. offered and name then
 * work on that sorted list. The program is recognised by its desktop id, made from the bundle id,
 * as well as by its process id.
 */
#include "Session/LinkableApps.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <set>

#include "AppIdentity.h"

namespace drovane {

std::vector<LinkableApp> LinkableApps::from(const std::vector<RunningApplication>& running, int64_t ownProcessID) {
    // This lets the program be skipped even when its process id is not known (0).
    const std::string ownID = std::string(AppIdentity::bundleID) + ".desktop";
    std::vector<LinkableApp> apps;
    std::set<std::string> seen;
    for (const auto& application : running) {
        if (application.desktopID.empty() || application.desktopID == ownID) continue;
        // A zero ownProcessID matches nothing, so applications whose windows give no process (0)
        // are not dropped.
        if (ownProcessID != 0 && application.processID == ownProcessID) continue;
        // Several processes of one application (two terminals) are one entry to link.
        if (!seen.insert(application.desktopID).second) continue;
        // The first process of an id in desktop order gives the entry its name.
        apps.push_back({application.desktopID, application.name.empty() ? application.desktopID : application.name});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so names the collator ranks equal ("firefox", "Firefox") keep the
    // desktop's order.
    std::stable_sort(apps.begin(), apps.end(), [&](const LinkableApp& a, const LinkableApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return apps;
}

std::vector<LinkableApp> LinkableApps::offered(const std::vector<LinkableApp>& apps,
                                               const std::vector<std::string>& linked) {
    std::vector<LinkableApp> offered;
    for (const auto& app : apps)
        if (std::find(linked.begin(), linked.end(), app.id) == linked.end()) offered.push_back(app);
    return offered;
}

std::string LinkableApps::name(const std::vector<LinkableApp>& apps, const std::string& id) {
    auto found = std::find_if(apps.begin(), apps.end(), [&](const LinkableApp& app) { return app.id == id; });
    return found != apps.end() ? found->name : id;
}

}  // namespace drovane
