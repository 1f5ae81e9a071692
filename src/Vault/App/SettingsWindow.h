#pragma once
// The settings window: the settings view made by AppParts::settings, with the application's commands. Its size is
// the content's, so it follows the selected page, but never more than the screen holds: a taller page scrolls. It
// opens centred on its screen the first time and is kept wholly on the screen as its page grows. Made once and
// kept; closing only hides it. What was typed or said on its pages lives only while it is shown: closing it, and
// locking the vault, makes every page forget it (SettingsPage::forgetViewState). Main thread only.

#include <QWidget>

#include "App/AppCommands.h"
#include "App/AppEnvironment.h"
#include "App/AppParts.h"

class QScrollArea;

namespace drovane {

class SettingsWindow : public QWidget {
    Q_OBJECT
  public:
    SettingsWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                   QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    AppCommands& commands() const { return *commands_; }
    // The area the content scrolls in when the screen is too low for it.
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // The screen's free area less the window manager's frame around the window.
    QRect room() const;
    // Takes the content's size, capped to the room; false when the window had that size already.
    bool fitContent();
    void keepOnScreen();
    void forgetViewState();

    AppCommands* commands_;
    QWidget* content_;
    QScrollArea* scroll_;
    bool placed_ = false;
};

}  // namespace drovane
