/*
 * Shows a create-or-unlock form whose title, texts, field visibility and enabled states are all
 * recomputed by follow() from the session's state, busy flag and last error. follow() runs at
 * construction, on every text change in either field and on each of the session's three signals.
 * The form keeps no mode of its own beyond the creating_ flag that follow() sets. submit() checks
 * canSubmit(), empties both fields, clears the session's last error and passes the password to
 * createVault or unlock.
 */
#include "App/BasicUnlockForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "Session/VaultSession.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// This is the fixed width of the inner form, and follow() also uses it to measure the height of
// the wrapped detail text.
constexpr int formWidth = 320;

}  // namespace

BasicUnlockForm::BasicUnlockForm(VaultSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      title_(new QLabel),
      detail_(new QLabel),
      password_(new PasswordInput(QStringLiteral("Master password"), nullptr, true)),
      confirmation_(new PasswordInput(QStringLiteral("Confirm master password"), password_->revealed())),
      submit_(new PillButton(QString(), Codicon::unlock, PillKind::primary, false)),
      error_(new QLabel) {
    // The fields and labels go into a fixed-size inner widget that the outer layout centres, so
    // the form keeps its width whatever size the window is.
    auto* form = new QWidget;
    form->setFixedWidth(formWidth);
    form->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* icon = new Icon(Codicon::lock, 36);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    title_->setFont(Theme::title());
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    detail_->setFont(Theme::body());
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setWordWrap(true);
    column->addWidget(detail_);
    column->addSpacing(6);
    auto* fields = new QWidget;
    auto* fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(8);
    fieldColumn->addWidget(password_);
    fieldColumn->addWidget(confirmation_);
    column->addWidget(new Card(10, std::nullopt, false, fields));
    column->addWidget(submit_, 0, Qt::AlignHCenter);
    error_->setFont(Theme::caption());
    error_->setAlignment(Qt::AlignHCenter);
    error_->setWordWrap(true);
    // The error text is shown in the theme's red by changing only this label's palette.
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, Theme::red());
    error_->setPalette(errorPalette);
    column->addWidget(error_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(form, 0, Qt::AlignCenter);

    connect(password_, &PasswordInput::textChanged, this, &BasicUnlockForm::follow);
    connect(confirmation_, &PasswordInput::textChanged, this, &BasicUnlockForm::follow);
    connect(password_, &PasswordInput::submitted, this, [this] {
        // Creating, Return in the first field goes on to the second.
        if (creating_ && confirmation_->text().isEmpty())
            confirmation_->field()->setFocus();
        else
            submit();
    });
    connect(confirmation_, &PasswordInput::submitted, this, &BasicUnlockForm::submit);
    connect(submit_, &QAbstractButton::clicked, this, &BasicUnlockForm::submit);
    connect(&session_, &VaultSession::stateChanged, this, &BasicUnlockForm::follow);
    connect(&session_, &VaultSession::busyChanged, this, &BasicUnlockForm::follow);
    connect(&session_, &VaultSession::lastErrorChanged, this, &BasicUnlockForm::follow);
    follow();
}

void BasicUnlockForm::follow() {
    // The mode follows the session: noVault means create, and any other state shows the unlock
    // form.
    creating_ = session_.state() == VaultSession::State::noVault;
    const bool busy = session_.busy();
    title_->setText(creating_ ? QStringLiteral("Create your vault") : QStringLiteral("Drovane is locked"));
    detail_->setText(creating_ ? QStringLiteral("Choose a master password of at least %1 characters. Nobody can "
                                                "recover it for you, so keep it safe.")
                                     .arg(minimumPasswordLength)
                               : QStringLiteral("Enter your master password to unlock the vault."));
    // A wrapped label asks its layout for the height of its hinted width, not of the form's.
    detail_->setMinimumHeight(std::max(0, detail_->heightForWidth(formWidth)));
    confirmation_->setVisible(creating_);
    submit_->setTitle(busy ? (creating_ ? QStringLiteral("Creating\u2026") : QStringLiteral("Unlocking\u2026"))
                           : (creating_ ? QStringLiteral("Create Vault") : QStringLiteral("Unlock")));
    password_->setEnabled(!busy);
    confirmation_->setEnabled(!busy);
    // canSubmit reads creating_, so it must run after creating_ has been set above.
    submit_->setEnabled(canSubmit());
    error_->setText(session_.lastError().value_or(QString()));
    error_->setVisible(session_.lastError().has_value());
}

// For example, when creating, "abcdefg" (7 characters) fails the length test, while "abcdefgh"
// typed the same in both fields passes. Unlocking only needs a non-empty password.
bool BasicUnlockForm::canSubmit() const {
    if (session_.busy()) return false;
    const QString password = password_->text();
    if (!creating_) return !password.isEmpty();
    return password.size() >= minimumPasswordLength && password == confirmation_->text();
}

void BasicUnlockForm::submit() {
    if (!canSubmit()) return;
    const QString password = password_->text();
    // Both fields are emptied before the session call, so the password no longer sits in the
    // inputs.
    password_->setText(QString());
    confirmation_->setText(QString());
    // The previous error is cleared first, so any error the form shows afterwards comes from this
    // attempt.
    session_.setLastError(std::nullopt);
    if (creating_)
        session_.createVault(password);
    else
        session_.unlock(password);
    // follow() runs once more so that the form matches the session right after the call, whether
    // or not a session signal has fired.
    follow();
}

}  // namespace drovane
