#include "App/SettingsWindow.h"

#include <QVBoxLayout>

#include "Platform/ScreenCapturePolicy.h"

namespace drovane {

SettingsWindow::SettingsWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                               QWidget* parent)
    : QWidget(parent),
      commands_(new AppCommands(this, environment.session, std::move(perform))),
      content_(parts.settings(environment)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(AppMenu::productName() + QStringLiteral(" Settings"));
    resize(defaultSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    ScreenCapturePolicy::excludeFromCapture(this);
}

}  // namespace drovane
