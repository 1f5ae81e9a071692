#pragma once
// The item editor's view of the desktop: the running applications it may link (from the window manager's client
// list, named by their desktop files, without this program) and an application's icon by its id, from the running
// application's icon name, else from its installed desktop file; a null pixmap when neither names one that the
// icon theme or the file system has. Asked afresh on every call. Main thread only.

#include <QPixmap>
#include <string>
#include <vector>

#include "Session/LinkableApps.h"

namespace drovane {

class ApplicationWorkspace;
class DesktopEntries;

class DesktopLinkableApps {
  public:
    DesktopLinkableApps(ApplicationWorkspace& workspace, DesktopEntries& entries);

    std::vector<LinkableApp> apps();
    QPixmap icon(const std::string& id);

  private:
    ApplicationWorkspace& workspace_;
    DesktopEntries& entries_;
};

}  // namespace drovane
