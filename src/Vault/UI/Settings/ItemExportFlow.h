#pragma once
// The plain-JSON export of every item, as the Vault page starts it: a warning that names the count of items it will
// write (and of those known not to open, which it will not, by what is wrong with them), confirmed as a deletion is
// (Confirmation: "Export…" in red, or "Cancel", the default), then a save dialog proposing
// "<app> <workspace> <date>.json", then VaultSession::exportItems, which writes the file with mode 0600. Afterwards:
// a failure in an error alert whose message is the error's text ("Could not write <file>."); items left out in an
// alert, counted by what is wrong with them (ItemExport); otherwise "Exported <n> items" in the heads-up display for
// 3.2 s. The written file is then shown in
// the file manager. Does nothing unless the vault is unlocked. Every dialog is window-modal and opened with open(),
// never exec(). Main thread only.

#include <QObject>
#include <QPointer>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace drovane {

class FileReveal;
class VaultSession;

class ItemExportFlow : public QObject {
    Q_OBJECT
  public:
    static inline const QString exportButtonText = QStringLiteral("Export\u2026");

    // The dialogs are window-modal over `window`'s window; the flow is its child. `session` and `reveal` must
    // outlive it.
    ItemExportFlow(VaultSession& session, FileReveal& reveal, QWidget* window);

    void run();

    // The dialog of the current step, while it is open; else null.
    QMessageBox* warning() const;
    QFileDialog* saveDialog() const;
    QMessageBox* report() const;

  private:
    void askForFile();
    void write(const QString& file);
    void showReport(const QString& message, const QString& detail, bool failed);

    VaultSession& session_;
    FileReveal& reveal_;
    QWidget* window_;
    QPointer<QMessageBox> warning_;
    QPointer<QFileDialog> saveDialog_;
    QPointer<QMessageBox> report_;
};

}  // namespace drovane
