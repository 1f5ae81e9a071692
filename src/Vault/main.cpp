// drovane, the password manager. It takes no arguments of its own (Qt's, such as -platform, still apply). Started
// under the name "drovane-swap" it is the updater's helper instead (Update/SwapHelper.h).

#include <QApplication>
#include <cstdio>
#include <optional>

#include "App/VaultApp.h"
#include "Platform/DescriptorLimit.h"
#include "Platform/MemoryHardening.h"
#include "Platform/StartupPlatform.h"
#include "Update/SwapHelper.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = drovane::SwapHelper::runIfAsked(argc, argv)) return *status;
    // Before anything holds a secret.
    drovane::MemoryHardening::apply();
    // Before any thread starts, so that every one of them runs under the raised limit.
    drovane::DescriptorLimit::raiseToHardLimit();
    drovane::StartupPlatform::Arguments arguments(argc, argv);
    std::optional<drovane::StartupPlatform::DisplayCheck> display(std::in_place, arguments);
    if (display->problem()) {
        std::fprintf(stderr, "%s\n", display->problem()->c_str());
        return 1;
    }
    QApplication application(arguments.argc(), arguments.argv());
    display.reset();  // Qt holds its own connection now
    QApplication::setApplicationName(QStringLiteral("Drovane"));
    QApplication::setOrganizationDomain(QStringLiteral("qorvanti.com"));
    // Closing the windows leaves the program running with its tray item, bridge and hot key.
    QApplication::setQuitOnLastWindowClosed(false);
    drovane::VaultApp app(drovane::AppParts::program());
    return app.launch();
}
