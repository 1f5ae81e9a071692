/*
 * Runs the export in three steps chained through queued connections. run opens the confirmation,
 * its action button queues askForFile, and the save dialog's fileSelected queues write. Each
 * dialog is held in a QPointer, so its accessor turns null once the dialog is deleted. write
 * reports a failure, or items left out, in an alert, or else announces success in the heads-up
 * display; only when the export did not throw does it reveal the file.
 */
#include "UI/Settings/ItemExportFlow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "Model/Timestamp.h"
#include "Session/FileReveal.h"
#include "Session/ItemExport.h"
#include "Session/VaultSession.h"
#include "UI/Tips/Confirmation.h"

namespace drovane {

ItemExportFlow::ItemExportFlow(VaultSession& session, FileReveal& reveal, QWidget* window)
    : QObject(window), session_(session), reveal_(reveal), window_(window) {}

QMessageBox* ItemExportFlow::warning() const { return warning_; }
QFileDialog* ItemExportFlow::saveDialog() const { return saveDialog_; }
QMessageBox* ItemExportFlow::report() const { return report_; }

void ItemExportFlow::run() {
    // Returns while either QPointer still points at a dialog, so a second call during a run opens
    // nothing.
    if (session_.state() != VaultSession::State::unlocked || warning_ || saveDialog_) return;
    const QString workspace = QString::fromStdString(session_.activeWorkspace().name);
    // As a deletion is confirmed: Return and Escape keep the secrets where they are.
    const ItemExport::Plan plan = ItemExport::plan(session_.items(), session_.corruptIDs(), session_.unreadableFiles());
    const Confirmation::Box confirmation =
        Confirmation::make(window_, ItemExport::warningMessage(plan.writable),
                           ItemExport::warningDetail(workspace, plan.unreadable), exportButtonText);
    warning_ = confirmation.box;
    // Queued, so askForFile runs only after the click's own handling has returned.
    connect(confirmation.action, &QPushButton::clicked, this, &ItemExportFlow::askForFile, Qt::QueuedConnection);
    warning_->open();
}

void ItemExportFlow::askForFile() {
    const QString workspace = QString::fromStdString(session_.activeWorkspace().name);
    // The proposed file sits in the home folder, named from the workspace and the current time.
    const QString proposed = QDir::home().filePath(ItemExport::suggestedFileName(workspace, now()));
    saveDialog_ = new QFileDialog(window_, QStringLiteral("Export"), proposed, QStringLiteral("JSON (*.json)"));
    // Deleted on close, which nulls saveDialog_ and lets run start again.
    saveDialog_->setAttribute(Qt::WA_DeleteOnClose);
    saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog_->setDefaultSuffix(QStringLiteral("json"));
    saveDialog_->selectFile(proposed);
    saveDialog_->setWindowModality(Qt::WindowModal);
    connect(saveDialog_, &QFileDialog::fileSelected, this, &ItemExportFlow::write, Qt::QueuedConnection);
    saveDialog_->open();
}

void ItemExportFlow::write(const QString& file) {
    VaultSession::ExportCounts counts;
    try {
        // When this throws, counts goes unused: the error's text becomes the alert's message, and
        // nothing is revealed.
        counts = session_.exportItems(file.toStdString());
    } catch (const std::exception& error) {
        // As the desktop reports an error: its own text is the message.
        showReport(QString::fromUtf8(error.what()), QString(), true);
        return;
    }
    // Items left out call for an alert; otherwise the success is only announced, with the file's
    // name.
    if (!counts.unreadable.empty())
        showReport(ItemExport::exportedTitle(counts.written), ItemExport::unreadableDetail(counts.unreadable), false);
    else
        emit session_.hudRequested(ItemExport::exportedTitle(counts.written), QFileInfo(file).fileName(),
                                   ItemExport::announcementSeconds);
    reveal_.reveal(file.toStdString());
}

void ItemExportFlow::showReport(const QString& message, const QString& detail, bool failed) {
    // Critical for a failure and Warning for items left out, with no title; report_ points at the
    // newest alert.
    report_ = new QMessageBox(failed ? QMessageBox::Critical : QMessageBox::Warning, QString(), message,
                              QMessageBox::Ok, window_);
    report_->setAttribute(Qt::WA_DeleteOnClose);
    report_->setInformativeText(detail);
    report_->setWindowModality(Qt::WindowModal);
    report_->open();
}

}  // namespace drovane
