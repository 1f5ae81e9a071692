// drovane, the password manager. It takes no arguments of its own (Qt's, such as -platform, still apply).

#include <QApplication>

#include "App/VaultApp.h"
#include "Platform/MemoryHardening.h"

int main(int argc, char** argv) {
    // Before anything holds a secret.
    drovane::MemoryHardening::apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drovane"));
    QApplication::setOrganizationDomain(QStringLiteral("qorvanti.com"));
    // Closing the windows leaves the program running with its tray item, bridge and hot key.
    QApplication::setQuitOnLastWindowClosed(false);
    drovane::VaultApp app(drovane::AppParts::program());
    return app.launch();
}
