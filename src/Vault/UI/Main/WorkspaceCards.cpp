/*
 * open is the path both operations share. It has the shared popup panel show a LookEditorCard
 * filled from a WorkspaceCardContent, and on confirm it closes the panel and then runs the given
 * apply. create and edit differ only in the content they build and in the session call their apply
 * makes.
 */
#include "UI/Main/WorkspaceCards.h"

#include <functional>

#include "Main/ActionFailures.h"
#include "Main/WorkspaceCardContent.h"
#include "Session/VaultSession.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Popup/MenuPanelController.h"

namespace drovane::WorkspaceCards {
namespace {

using Apply = std::function<void(const QString& name, const QString& iconName, const QString& colorName)>;

void open(const WorkspaceCardContent& content, QWidget* anchor, Placement placement, Apply apply) {
    // The card is built inside the panel's factory, which hands it the dismiss function used by
    // both confirm and cancel.
    MenuPanelController::shared().showContent(anchor, placement, nullptr, [&](std::function<void()> dismiss) {
        auto confirmed = [dismiss, apply](const QString& name, const QString& iconName, const QString& colorName) {
            // The panel closes before apply runs, so the session's change lands with no card open.
            dismiss();
            apply(name, iconName, colorName);
        };
        return new LookEditorCard(content.title, content.confirmTitle, content.namePlaceholder, confirmed, dismiss,
                                  content.name, content.iconName, content.colorName);
    });
}

}  // namespace

void create(QWidget* anchor, Placement placement, VaultSession& session) {
    // The new card's defaults come from how many workspaces the session holds and from the
    // palette's names.
    const auto content = WorkspaceCardContent::forNew(session.workspaces().size(), CategoryStyle::paletteNames());
    open(content, anchor, placement, [&session](const QString& name, const QString& icon, const QString& color) {
        // The session refuses while busy and for a blank name, and saves the list before it switches.
        const auto naming = ActionFailures::of(session).begin(QStringLiteral("add the workspace"), name);
        session.addWorkspace(name, icon, color);
    });
}

void edit(const Workspace& workspace, QWidget* anchor, Placement placement, VaultSession& session) {
    // Only the id is copied into the action, so confirming later does not reach back to the
    // workspace passed in.
    const UUID id = workspace.id;
    open(WorkspaceCardContent::forEdit(workspace), anchor, placement,
         [&session, id](const QString& name, const QString& icon, const QString& color) {
             const auto naming = ActionFailures::of(session).begin(QStringLiteral("change the workspace"), name);
             session.updateWorkspace(id, name, icon, color);
         });
}

}  // namespace drovane::WorkspaceCards
