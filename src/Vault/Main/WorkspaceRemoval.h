#pragma once
// The confirmed removal of a workspace from this computer, shared by the rail and the settings' manager: a control
// asks for a workspace's removal (request), a confirmation shows while one is pending, and only its action
// (confirm) hands exactly that workspace's id to the session, which switches away first when it is the active one,
// forgets it and moves its own folder to the Trash (VaultSession::removeWorkspace). Closing the confirmation in any
// other way (dismiss) forgets the request. The confirmation says what will happen to the folder: only a folder the
// program made for workspaces, used by no other one, goes to the Trash ("Move to Trash"); any other, the default
// vault among them, stays where it is and the action is "Remove". Main thread only.

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "Session/Workspace.h"

namespace drovane {

class VaultSession;

class WorkspaceRemoval : public QObject {
    Q_OBJECT
  public:
    static inline const QString menuTitle = QStringLiteral("Remove from this computer\u2026");
    static inline const QString buttonHelp = QStringLiteral("Remove from this computer");
    static inline const QString actionTitle = QStringLiteral("Move to Trash");
    static inline const QString message = QStringLiteral(
        "Its vault folder goes to the Trash. Copies on your sync target and other computers are not "
        "touched.");
    static inline const QString keepingActionTitle = QStringLiteral("Remove");
    // What happens to the folder of a workspace that keeps it: "Its vault folder stays where it is (<folder>).
    // Copies ..." ("... stays where it is: the workspace “<other>” uses it too. ..." for a shared one).
    static QString keepingMessage(const Workspace& removed, const std::vector<Workspace>& workspaces);
    // Whether removing `removed` moves its folder to the Trash (VaultSession::removeWorkspace decides alike).
    static bool trashesFolder(const Workspace& removed, const std::vector<Workspace>& workspaces);
    // Remove “<name>” from this computer?
    static QString confirmationTitle(const QString& name);

    // `session` must outlive this object.
    explicit WorkspaceRemoval(VaultSession& session, QObject* parent = nullptr);

    // The workspace awaiting confirmation (a copy taken when it was asked for).
    const std::optional<Workspace>& removing() const { return removing_; }
    // The title of the confirmation now (an empty name when nothing is pending).
    QString title() const;
    // The confirmation's message and action for the pending workspace, as the session's list stands now.
    QString pendingMessage() const;
    QString pendingActionTitle() const;

    // Asks to remove `workspace`; replaces an earlier request.
    void request(const Workspace& workspace);
    // "Move to Trash": removes the pending workspace, if any, through the session and forgets the request.
    void confirm();
    // The confirmation closed without the action.
    void dismiss();

  signals:
    // A request was made or forgotten.
    void removingChanged();

  private:
    VaultSession& session_;
    std::optional<Workspace> removing_;
};

}  // namespace drovane
