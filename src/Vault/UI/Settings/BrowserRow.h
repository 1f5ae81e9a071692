#pragma once
// One browser on the Browsers settings page: its name with the state of its manifest below, in the state's colour,
// and on the trailing side "Install" while the manifest is missing, else a remove button and "Reinstall". The
// buttons act on the page's BrowserConnections; assistive technology hears them with the browser's name ("Install
// Chromium connection"). Main thread only.

#include <QWidget>

#include "Settings/BrowserConnections.h"

class QLabel;

namespace drovane {

class IconButton;
class PillButton;

class BrowserRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int buttonsWidth = 150;

    BrowserRow(BrowserConnections& connections, BrowserConnections::Browser browser, QWidget* parent = nullptr);

    // Shows the state BrowserConnections holds now.
    void refresh();

    QLabel* status() const { return status_; }
    PillButton* installButton() const { return install_; }
    IconButton* removeButton() const { return remove_; }
    PillButton* reinstallButton() const { return reinstall_; }

  private:
    BrowserConnections& connections_;
    BrowserConnections::Browser browser_;
    QLabel* status_;
    PillButton* install_;
    IconButton* remove_;
    PillButton* reinstall_;
};

}  // namespace drovane
