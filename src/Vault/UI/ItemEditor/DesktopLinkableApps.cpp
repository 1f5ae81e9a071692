/*
 * Answers the item editor's questions about the desktop from two sources: the workspace's running
 * applications and the installed desktop entries. The app list is the running applications
 * filtered by LinkableApps with this process's id. An icon lookup tries the first running
 * application with the matching id and falls back to its desktop entry only when that gives no
 * pixmap.
 */
#include "UI/ItemEditor/DesktopLinkableApps.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

#include "Platform/DesktopEntries.h"
#include "Session/ApplicationWorkspace.h"

namespace drovane {
namespace {

constexpr int iconSize = 36;  // drawn at 18 points, sharp at twice the density

// A desktop file's Icon is a theme name or an absolute path.
QPixmap iconNamed(const std::string& name) {
    if (name.empty()) return {};
    const QString text = QString::fromStdString(name);
    // An absolute path loads that file; any other text is looked up in the current icon theme.
    const QIcon icon = QFileInfo(text).isAbsolute() ? QIcon(text) : QIcon::fromTheme(text);
    return icon.isNull() ? QPixmap() : icon.pixmap(iconSize, iconSize);
}

}  // namespace

DesktopLinkableApps::DesktopLinkableApps(ApplicationWorkspace& workspace, DesktopEntries& entries)
    : workspace_(workspace), entries_(entries) {}

std::vector<LinkableApp> DesktopLinkableApps::apps() {
    return LinkableApps::from(workspace_.runningApplications(), QCoreApplication::applicationPid());
}

QPixmap DesktopLinkableApps::icon(const std::string& id) {
    for (const RunningApplication& app : workspace_.runningApplications())
        if (app.desktopID == id) {
            const QPixmap found = iconNamed(app.iconName);
            if (!found.isNull()) return found;
            // Stops at the first match even when its icon was missing, then tries the desktop
            // entry.
            break;
        }
    const auto entry = entries_.entry(id);
    return entry ? iconNamed(entry->iconName) : QPixmap();
}

}  // namespace drovane
