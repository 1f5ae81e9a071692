/*
 * Supplies each workspace view test with a session started from a stored list, a single window
 * holding the view under test, and access to the look editor card in the shared popup panel.
 * TearDown hides that panel and destroys the window, then flushes deferred deletions.
 */
#include "WorkspaceViewFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "Session/WorkspaceStore.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane::test {

void WorkspaceViews::TearDown() {
    // The popup panel is shared between tests. Hiding it keeps openCard in the next test from
    // finding this test's card.
    if (MenuPanel* panel = MenuPanelController::shared().panel()) panel->hide();
    QApplication::processEvents();
    // Destroying the window also deletes the view it owns.
    window.reset();
    // Dialogs and rebuilt tiles go at the next turn; let them go before the session does.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Workspace WorkspaceViews::personal() {
    return {UUID::random(), "Personal", rig.defaultVault().string(), "home", "blue"};
}

Workspace WorkspaceViews::in(const std::string& name) {
    return {UUID::random(), name, (rig.workspacesFolder() / (name + ".vault")).string(), std::nullopt, std::nullopt};
}

VaultSession& WorkspaceViews::startWith(const std::vector<Workspace>& list, const UUID& active) {
    WorkspaceStore::save(rig.settings, list, active);
    return rig.start();
}

void WorkspaceViews::place(QWidget* view, QSize size) {
    // Replaces any earlier window, destroying its view with it.
    window = std::make_unique<QWidget>();
    // The window paints its own background behind the view, which renderings rely on.
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(size);
    window->show();
    // An ASSERT here returns only from place. show still hands back the view afterwards.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
}

LookEditorCard* WorkspaceViews::openCard() {
    MenuPanel* panel = MenuPanelController::shared().panel();
    // A hidden panel counts as no card; this is how tests see a card close.
    if (!panel || !panel->isVisible()) return nullptr;
    return qobject_cast<LookEditorCard*>(panel->content());
}

void WorkspaceViews::confirm(LookEditorCard* card, const QString& name) {
    card->nameField()->setText(name);
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
}

void WorkspaceViews::startBusy() {
    // Leaves the unlock pending. The caller must run the rig's background work to finish it.
    rig.session().unlock(QString::fromStdString(SessionRig::masterPassword));
    ASSERT_TRUE(rig.session().busy());
}

}  // namespace drovane::test
