/*
 * Builds a small window-modal notice with a headline title, a wrapped message and a single Close
 * button that rejects the dialog.
 */
#include "UI/Unlock/ConnectSheetPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "UI/Buttons/PillButton.h"
#include "UI/Theme/Theme.h"

namespace drovane {

ConnectSheetPlaceholder::ConnectSheetPlaceholder(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connect an existing vault"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* title = new QLabel(windowTitle());
    title->setFont(Theme::headline());
    layout->addWidget(title);
    auto* message = new QLabel(
        QStringLiteral("Connecting this computer to a vault in a remote store is not available in this version yet."));
    message->setWordWrap(true);
    message->setFixedWidth(300);
    layout->addWidget(message);
    close_ = new PillButton(QStringLiteral("Close"), Codicon::close, PillKind::secondary, false);
    // Close rejects, the same result Escape gives, so either way out ends the dialog as Rejected.
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    layout->addWidget(close_, 0, Qt::AlignRight);
}

}  // namespace drovane
