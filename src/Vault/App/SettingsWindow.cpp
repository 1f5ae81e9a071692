#include "App/SettingsWindow.h"

#include <QVBoxLayout>

#include "Platform/ScreenCapturePolicy.h"

namespace drovane {

SettingsWindow::SettingsWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                               QWidget* parent)
    : QWidget(parent),
      commands_(new AppCommands(this, environment.session, perform)),
      content_(parts.settings(environment, [this, perform](AppMenu::Action action) { perform(action, this); })) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(AppMenu::productName() + QStringLiteral(" Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the size of its content, which follows the selected page.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);
    ScreenCapturePolicy::excludeFromCapture(this);
}

}  // namespace drovane
