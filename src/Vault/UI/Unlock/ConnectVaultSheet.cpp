/*
 * Builds a fixed-size dialog from a title, a scrolling form and a button bar, kept in step with a
 * ConnectVaultForm that holds the draft, password and message. Edits flow from the remote fields
 * and password input into the form; its changed signal drives refresh(), which copies the form's
 * state back into the widgets. Connect, Return and the password's submit all go through
 * connectVault().
 */
#include "UI/Unlock/ConnectVaultSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Platform/ScreenCapturePolicy.h"
#include "Settings/ConnectVaultForm.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/LabelledRow.h"
#include "UI/Settings/RemoteDraftFields.h"
#include "Session/VaultSession.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"

namespace drovane {

ConnectVaultSheet::ConnectVaultSheet(VaultSession& session, QWidget* parent)
    : QDialog(parent), form_(new ConnectVaultForm(session, this)) {
    setWindowTitle(QStringLiteral("Connect an existing vault"));
    setFixedSize(size, size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(windowTitle());
    title->setFont(Theme::headline());
    title->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(title);
    layout->addWidget(new Divider);
    // A grouped form scrolls when its rows need more room than the sheet has (S3's, for one).
    auto* scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field; the area follows the focus
    // makeForm and makeBar set `fields_`, `password_`, `message_`, `cancel_` and `connect_`; the
    // connections and refresh() below dereference them, so both must run first.
    scroller->setWidget(makeForm(session));
    layout->addWidget(scroller, 1);
    layout->addWidget(new Divider);
    layout->addWidget(makeBar());

    connect(form_, &ConnectVaultForm::changed, this, &ConnectVaultSheet::refresh);
    connect(fields_, &RemoteDraftFields::edited, form_, &ConnectVaultForm::edited);
    connect(password_, &PasswordInput::textChanged, form_, &ConnectVaultForm::setPassword);
    connect(password_, &PasswordInput::submitted, this, &ConnectVaultSheet::connectVault);
    ScreenCapturePolicy::excludeFromCapture(this);
    // Runs once so the button, message and fields show the form's starting state before any
    // changed signal.
    refresh();
}

QWidget* ConnectVaultSheet::makeForm(const VaultSession& session) {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    auto* where = new SettingsSection(QStringLiteral("Where is it?"));
    // The fields edit the form's draft and are kept as `fields_` so refresh() can redraw them from
    // it.
    fields_ = new RemoteDraftFields(form_->draft(), false, *where);
    layout->addWidget(where);

    auto* unlock = new SettingsSection(QStringLiteral("Unlock"));
    password_ = new PasswordInput(QStringLiteral("Of that vault"), nullptr);
    // Expanding lets the input take the row's remaining width while keeping its hinted height.
    password_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    unlock->addRow(new LabelledRow(QStringLiteral("Master password"), password_));
    // Where no such unlock can exist, there is nothing to set up again.
    if (session.touchIDAvailable())
        unlock->setNote(QStringLiteral("Touch ID is set up per computer; enable it again here afterwards."));
    layout->addWidget(unlock);

    message_ = new QLabel;
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);
    layout->addStretch(1);
    return form;
}

QWidget* ConnectVaultSheet::makeBar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addStretch(1);
    cancel_ = new PillButton(QStringLiteral("Cancel"), Codicon::close, PillKind::ghost, false);
    connect_ = new PillButton(QStringLiteral("Connect"), Codicon::cloudDownload, PillKind::primary, false);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(connect_, &QAbstractButton::clicked, this, &ConnectVaultSheet::connectVault);
    layout->addWidget(cancel_);
    layout->addWidget(connect_);
    return bar;
}

void ConnectVaultSheet::refresh() {
    fields_->refresh();
    // The form is the password's source: an empty form password clears a filled input, and a
    // different one replaces the input's text; equal texts are left alone.
    if (form_->password().isEmpty()) {
        if (!password_->text().isEmpty()) password_->wipe();  // the form let go of it: connected
    } else if (password_->text() != form_->password()) {
        password_->setText(form_->password());
    }
    // canConnect() decides the button here and is checked again in connectVault, since Return
    // reaches it without the button.
    connect_->setEnabled(form_->canConnect());
    message_->setText(form_->message().value_or(QString()));
    message_->setVisible(form_->message().has_value());
    Theme::setTextColor(message_, &Theme::red);
}

void ConnectVaultSheet::connectVault() {
    // Guards Return and the password's submit, which reach here whatever Connect's enabled state.
    if (!form_->canConnect()) return;
    // The sheet closes with accept() only when the form calls back; otherwise it stays open with
    // what was typed.
    form_->connect([this] { accept(); });
}

void ConnectVaultSheet::keyPressEvent(QKeyEvent* event) {
    // Return is Connect's, and only while it is enabled; Escape stays the dialog's (reject).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return connectVault();
    QDialog::keyPressEvent(event);
}

void ConnectVaultSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A palette change re-runs refresh(), which sets the message's text colour to the theme's red
    // again for the new palette.
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace drovane
