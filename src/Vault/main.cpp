// The Drovane desktop application.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <optional>

#include "AppIdentity.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/InstanceLock.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Platform/SystemScheduler.h"
#include "Platform/ThreadPoolExecutor.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowClosingQuit.h"
#include "Session/AppSettings.h"
#include "UI/Buttons/PillButton.h"
#include "UI/DesignSystem.h"
#include "UI/NotchHUD/NotchHUD.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Update/UpdateIconButton.h"
#include "Update/UpdateManager.h"

using namespace drovane;

namespace {

// Until the application's screens exist, the main window shows the vault's item kinds and the update button.
QWidget* makeMainWindow(UpdateManager& updates) {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Drovane"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Drovane"));
    title->setFont(Theme::title());
    layout->addWidget(title);
    layout->addWidget(new SectionLabel(QStringLiteral("Item kinds")));

    auto* kinds = new QWidget;
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (ItemType type : ItemType::userTypes()) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new IconTile(type, 40), 0, Qt::AlignHCenter);
        auto* name = new QLabel(QString::fromStdString(type.displayName()));
        name->setFont(Theme::caption());
        column->addWidget(name, 0, Qt::AlignHCenter);
        row->addWidget(cell);
    }
    layout->addWidget(new Card(16, std::nullopt, false, kinds));

    auto* footer = new QHBoxLayout;
    footer->addWidget(new UpdateIconButton(updates));
    footer->addStretch();
    auto* quit = new PillButton(QStringLiteral("Quit"), Codicon::signOut, PillKind::secondary, false);
    QObject::connect(quit, &QAbstractButton::clicked, qApp, &QApplication::quit);
    footer->addWidget(quit);
    layout->addLayout(footer);
    ScreenCapturePolicy::excludeFromCapture(window);
    return window;
}

// The single-instance lock, held until the program ends. Until the application shell answers a second launch over
// its socket, a second launch just ends.
std::optional<InstanceLock> takeInstanceLock(bool& anotherRuns) {
    try {
        AppIdentity::ensureDirectory(AppIdentity::supportDirectory());
        auto lock = InstanceLock::tryAcquire(AppIdentity::instanceLockURL());
        anotherRuns = !lock;
        return lock;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drovane: cannot take the instance lock (%s)\n", e.what());
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool anotherRuns = false;
    const std::optional<InstanceLock> instance = takeInstanceLock(anotherRuns);
    if (anotherRuns) {
        std::fprintf(stderr, "drovane: already running\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drovane"));
    QApplication::setOrganizationDomain(QStringLiteral("qorvanti.com"));
    AppSettings settings(UserDefaults::standard());
    settings.registerDefaults();
    if (!DesignSystem::install()) std::fprintf(stderr, "drovane: the icon font could not be loaded\n");
    SystemScheduler scheduler;
    ThreadPoolExecutor executor;
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    UpdateManager updates(settings, scheduler, executor, quit, reveal, UpdateManager::Configuration::forThisBuild());
    QObject::connect(&updates, &UpdateManager::announcement, [](const QString& title, const QString& detail) {
        NotchHUD::shared().show(title, detail, UpdateManager::announcementSeconds);
    });
    QWidget* window = makeMainWindow(updates);
    window->show();
    updates.start();
    const int status = app.exec();
    delete window;
    return status;
}
