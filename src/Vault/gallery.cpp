// drovane-gallery: a window of the design system's controls (the item kinds' tiles, a pill button), for looking
// at the look on a real desktop.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "Platform/ScreenCapturePolicy.h"
#include "Platform/UserDefaults.h"
#include "Session/AppSettings.h"
#include "UI/Buttons/PillButton.h"
#include "UI/DesignSystem.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

// Builds the window with no parent, so the caller owns it. Each widget made below is handed to a
// layout, which places it inside the window.
QWidget* makeMainWindow() {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Drovane Gallery"));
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
    // One centred column per user item type, with its IconTile above its display name in caption
    // type. The row sets these columns side by side, 12 apart and with no outer margin.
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

    auto* quit = new PillButton(QStringLiteral("Quit"), Codicon::signOut, PillKind::secondary, false);
    // Clicking ends the event loop, so app.exec() in main returns and main goes on to delete the
    // window.
    QObject::connect(quit, &QAbstractButton::clicked, qApp, &QApplication::quit);
    layout->addWidget(quit, 0, Qt::AlignRight);
    ScreenCapturePolicy::excludeFromCapture(window);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drovane"));
    QApplication::setOrganizationDomain(QStringLiteral("qorvanti.com"));
    // settings lives on the stack for the whole of main, so it outlasts the event loop and the
    // window.
    AppSettings settings(UserDefaults::standard());
    settings.registerDefaults();
    // A missing icon font is reported but does not stop the gallery: the window still opens, so
    // the rest of the look can be checked.
    if (!DesignSystem::install()) std::fprintf(stderr, "drovane: the icon font could not be loaded\n");
    QWidget* window = makeMainWindow();
    window->show();
    const int status = app.exec();
    // The window has no parent, so it is deleted here, after the loop ends and while the
    // QApplication still exists.
    delete window;
    return status;
}
