#pragma once
// The workspace's two editor sheets, each a window-modal dialog over the main window holding an ItemEditor: the
// new-item sheet while the window's state holds a kind to create, the edit sheet while it holds an item to edit
// (ItemSheetFlow gives their forms and saves their results). Closing a sheet clears its state; clearing or
// changing the state closes or replaces the sheet. A save that fails leaves the sheet open with what was typed and
// the failure's text. While the item of the edit sheet is missing from the session's items (a sync took it away:
// deleted on another computer), the sheet says so (ItemEditor::setDeletedElsewhere). The sheets live with the
// workspace, so they show only while the vault is unlocked; a state still set when a new workspace is made opens its
// sheet afresh. Main thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

#include "Session/LinkableApps.h"
#include "UI/ItemEditor/ItemEditor.h"

namespace drovane {

class Executor;
class MainWindowState;
class SyncCoordinator;
class VaultSession;

class ItemSheets : public QObject {
    Q_OBJECT
  public:
    // The desktop the editor links applications from.
    struct Applications {
        std::function<std::vector<LinkableApp>()> running;
        std::function<QPixmap(const std::string&)> icon;
    };

    // `host` is the widget the sheets stand over (their dialogs are its children); `imageReader` reads the QR
    // images pasted into them.
    ItemSheets(MainWindowState& state, VaultSession& session, SyncCoordinator* sync, Executor& imageReader,
               Applications applications, QWidget* host);
    ~ItemSheets() override;

    QDialog* newItemSheet() const { return newItem_; }
    QDialog* editSheet() const { return edit_; }
    ItemEditor* newItemEditor() const;
    ItemEditor* editEditor() const;

  private:
    void followCreating();
    void followEditing();
    QDialog* present(ItemEditorForm form, ItemEditor::SaveHandler onSave, std::function<void()> onClosed);
    ItemEditor::Surroundings surroundings() const;

    MainWindowState& state_;
    VaultSession& session_;
    QPointer<SyncCoordinator> sync_;
    Executor& imageReader_;
    Applications applications_;
    QWidget* host_;
    QPointer<QDialog> newItem_;
    QPointer<QDialog> edit_;
};

}  // namespace drovane
