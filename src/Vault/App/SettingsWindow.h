#pragma once
// The settings window: the settings view made by AppParts::settings, with the application's commands. Its size is
// the content's, so it follows the selected page. Made once and kept; closing only hides it. Main thread only.

#include <QWidget>

#include "App/AppCommands.h"
#include "App/AppEnvironment.h"
#include "App/AppParts.h"

namespace drovane {

class SettingsWindow : public QWidget {
    Q_OBJECT
  public:
    SettingsWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                   QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    AppCommands& commands() const { return *commands_; }

  private:
    AppCommands* commands_;
    QWidget* content_;
};

}  // namespace drovane
