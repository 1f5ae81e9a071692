#include "UI/Settings/SecuritySettings.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <tuple>

#include "Main/ActionFailures.h"
#include "Session/AutoLock.h"
#include "Session/VaultSession.h"
#include "Settings/PasswordChangeForm.h"
#include "Settings/SecurityPageRules.h"
#include "Store/VaultStore.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/LabelledRow.h"
#include "UI/Settings/SettingsNote.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

constexpr int passwordFieldWidth = 250;

QLabel* coloured(const QString& text, std::function<QColor()> color, const QFont& font = Theme::body()) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    Theme::setTextColor(label, std::move(color));
    return label;
}

// A glyph of 13 points beside a word, both in one colour ("Enabled" in green, "Off" in the secondary colour), and
// the row's button at the trailing edge.
QWidget* statusRow(Codicon icon, const QString& text, QColor (*color)(), QWidget* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* glyph = new Icon(icon, 13);
    glyph->setColor(color);
    layout->addWidget(glyph);
    layout->addWidget(coloured(text, color), 1);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    row->setMinimumHeight(LabelledRow::minimumHeight);
    return row;
}

}  // namespace

SecuritySettings::SecuritySettings(VaultSession& session, QWidget* parent)
    : SettingsPage(SecurityPageRules::pageHeight, parent),
      session_(session),
      form_(new PasswordChangeForm(session, this)) {
    buildTouchID();
    buildPassword();
    buildAutoLock();
    message_ = coloured(QString(), &Theme::secondary);
    addSection(message_);

    connect(&session_, &VaultSession::stateChanged, this, &SecuritySettings::refresh);
    connect(&session_, &VaultSession::touchIDEnabledChanged, this, &SecuritySettings::refresh);
    connect(&session_, &VaultSession::busyChanged, this, &SecuritySettings::refresh);
    connect(form_, &PasswordChangeForm::changed, this, &SecuritySettings::refreshForm);
    refresh();
    // Its rules' height leaves a large empty canvas under the sections.
    fitToSections();
}

void SecuritySettings::buildTouchID() {
    touchID_ = new SettingsSection(QStringLiteral("Touch ID"));
    touchIDLockedRow_ = coloured(QString(), &Theme::secondary);
    turnOff_ = new PillButton(QStringLiteral("Turn off"), Codicon::close, PillKind::danger, true);
    enabledRow_ = statusRow(Codicon::verifiedFilled, QStringLiteral("Enabled"), &Theme::green, turnOff_);
    turnOn_ = new PillButton(QStringLiteral("Turn on"), Codicon::unlock, PillKind::primary, true);
    offRow_ = statusRow(Codicon::circleSlash, QStringLiteral("Off"), &Theme::secondary, turnOn_);
    offNote_ = SettingsNote::make(
        QStringLiteral("Bound to the fingerprints enrolled now. Changing fingerprints turns it off until you enable it "
                       "again."));
    touchIDError_ = coloured(QString(), &Theme::red);
    for (QWidget* row :
         {static_cast<QWidget*>(enabledRow_), static_cast<QWidget*>(touchIDLockedRow_), static_cast<QWidget*>(offRow_),
          static_cast<QWidget*>(touchIDError_), static_cast<QWidget*>(offNote_)})
        touchID_->addRow(row);
    connect(turnOff_, &PillButton::clicked, this, &SecuritySettings::turnOffTouchID);
    connect(turnOn_, &PillButton::clicked, this, &SecuritySettings::askTouchIDPassword);
    addSection(touchID_);
}

void SecuritySettings::buildPassword() {
    password_ = new SettingsSection(QStringLiteral("Master password"));
    passwordLockedRow_ = coloured(QString(), &Theme::secondary);
    password_->addRow(passwordLockedRow_);

    // One reveal switch for the three fields.
    revealed_ = new FlagBinding(false, this);
    auto input = [&](const QString& placeholder) {
        auto* field = new PasswordInput(placeholder, revealed_);
        field->setFixedWidth(passwordFieldWidth);
        return field;
    };
    oldInput_ = input(QStringLiteral("Required"));
    newInput_ = input(QStringLiteral("Choose a new one"));
    confirmInput_ = input(QStringLiteral("Same again"));
    connect(oldInput_, &PasswordInput::textChanged, form_, &PasswordChangeForm::setOldPassword);
    connect(newInput_, &PasswordInput::textChanged, form_, &PasswordChangeForm::setNewPassword);
    connect(confirmInput_, &PasswordInput::textChanged, form_, &PasswordChangeForm::setConfirmation);

    change_ = new PillButton(QStringLiteral("Change password"), Codicon::key, PillKind::primary, true);
    connect(change_, &PillButton::clicked, this, &SecuritySettings::changePassword);
    auto* hintRow = new LabelledRow(QString(), change_);
    hint_ = hintRow->label();
    SettingsNote::style(hint_);
    hintRow->letLabelTakeTheRoom();

    passwordRows_ = {new LabelledRow(QStringLiteral("Current password"), oldInput_),
                     new LabelledRow(QStringLiteral("New password"), newInput_),
                     new LabelledRow(QStringLiteral("Confirm"), confirmInput_), hintRow};
    for (QWidget* row : passwordRows_) password_->addRow(row);
    passwordError_ = coloured(QString(), &Theme::red);
    password_->addRow(passwordError_);
    // A screen reader names each field by its row, not by its placeholder.
    oldInput_->field()->setAccessibleName(QStringLiteral("Current password"));
    newInput_->field()->setAccessibleName(QStringLiteral("New password"));
    confirmInput_->field()->setAccessibleName(QStringLiteral("Confirm"));
    addSection(password_);
}

// Linux has no counterpart of some lock triggers on every desktop; say which ones do not work here, or only in part,
// rather than let the user rely on them.
void SecuritySettings::buildAutoLock() {
    const AutoLock* autoLock = session_.autoLock();
    const QStringList reasons = autoLock ? autoLock->limitations() : QStringList();
    if (reasons.isEmpty()) return;
    autoLock_ = new SettingsSection(QStringLiteral("Auto-lock"));
    for (const QString& reason : reasons) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* glyph = new Icon(Codicon::warning, 13);
        glyph->setColor(&Theme::orange);
        layout->addWidget(glyph, 0, Qt::AlignTop);
        layout->addWidget(coloured(reason, &Theme::secondary, Theme::caption()), 1);
        autoLock_->addRow(row);
    }
    addSection(autoLock_);
}

void SecuritySettings::refresh() {
    using SecurityPageRules::TouchIDOffer;
    const TouchIDOffer offer =
        SecurityPageRules::touchIDOffer(session_.touchIDAvailable(), session_.touchIDEnabled(), session_.state());
    // Where the hardware cannot exist (Linux has no Touch ID), the page has no word of it.
    touchID_->setVisible(offer != TouchIDOffer::unavailable);
    touchID_->setRowVisible(enabledRow_, offer == TouchIDOffer::enabled);
    touchID_->setRowVisible(touchIDLockedRow_, offer == TouchIDOffer::unlockFirst);
    touchID_->setRowVisible(offRow_, offer == TouchIDOffer::off);
    touchID_->setRowVisible(offNote_, offer == TouchIDOffer::off);
    turnOn_->setEnabled(!session_.busy());

    for (QLabel* lockedRow : {touchIDLockedRow_, passwordLockedRow_})
        lockedRow->setText(SecurityPageRules::unlockFirstText(session_.state()));
    const bool offersChange = SecurityPageRules::offersPasswordChange(session_.state());
    password_->setRowVisible(passwordLockedRow_, !offersChange);
    for (QWidget* row : passwordRows_) password_->setRowVisible(row, offersChange);

    for (auto [label, section, action] : {std::tuple{touchIDError_, touchID_, Action::touchID},
                                          std::tuple{passwordError_, password_, Action::passwordChange}}) {
        const bool shows = actionError_ && failed_ == action;
        label->setText(shows ? *actionError_ : QString());
        section->setRowVisible(label, shows);
    }
    refreshForm();
}

void SecuritySettings::refreshForm() {
    // The fields follow the form only when it changed them itself (emptied after a success), so typing is never
    // disturbed.
    for (auto [input, text] : {std::pair{oldInput_, &form_->oldPassword()}, std::pair{newInput_, &form_->newPassword()},
                               std::pair{confirmInput_, &form_->confirmation()}}) {
        if (input->text() != *text) input->setText(*text);
    }
    hint_->setText(form_->hint());
    change_->setEnabled(form_->canSubmit());
    message_->setText(form_->message());
    message_->setVisible(!form_->message().isEmpty());
}

void SecuritySettings::turnOffTouchID() {
    const std::shared_ptr<VaultStore>& store = session_.store();
    if (!store) return;
    const std::function<void(bool)> done = startAction(Action::touchID);
    try {
        store->removeSecureEnclaveSlots();
        session_.setTouchIDEnabled(false);
    } catch (const std::exception& error) {
        session_.setLastError(QString::fromUtf8(error.what()));
        done(false);
        return;
    }
    done(true);
}

void SecuritySettings::changePassword() {
    if (form_->canSubmit()) form_->submit(startAction(Action::passwordChange));
}

std::function<void(bool)> SecuritySettings::startAction(Action action) {
    // The naming clears the session's lastError, so the answer's error is this action's own.
    auto naming = std::make_shared<ActionFailures::Naming>(ActionFailures::of(session_).beginElsewhere());
    if (actionError_) {
        actionError_.reset();
        refresh();
    }
    QPointer<SecuritySettings> page(this);
    return [page, naming, action](bool succeeded) {
        if (!page) return;
        page->actionError_ = succeeded ? std::nullopt : page->session_.lastError();
        page->failed_ = action;
        page->refresh();
    };
}

void SecuritySettings::enableTouchID(const QString& password) {
    std::function<void(bool)> done = startAction(Action::touchID);
    session_.enableTouchID(password);
    if (!session_.busy()) return done(session_.touchIDEnabled());  // nothing was started
    // Its answer comes with the end of busy, after the session published any failure.
    auto answered = std::make_shared<QMetaObject::Connection>();
    *answered = connect(&session_, &VaultSession::busyChanged, this, [this, done, answered] {
        if (session_.busy()) return;
        disconnect(*answered);
        done(session_.touchIDEnabled());
    });
}

QInputDialog* SecuritySettings::touchIDDialog() const { return dialog_; }

void SecuritySettings::forgetViewState() {
    if (dialog_) dialog_->reject();  // deleted on close, with what was typed into it
    revealed_->setValue(false);
    form_->forget();
    // The failure belonged to the page; the session forgets it with the page unless something else said more since.
    if (actionError_ && session_.lastError() == actionError_) session_.setLastError(std::nullopt);
    actionError_.reset();
    refresh();
    // The fields follow the form; a field the form already agreed with (nothing typed) is left as it is.
    for (PasswordInput* input : {oldInput_, newInput_, confirmInput_})
        if (!input->text().isEmpty()) input->setText(QString());
}

void SecuritySettings::askTouchIDPassword() {
    if (dialog_) return;
    dialog_ = new QInputDialog(this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setWindowTitle(QStringLiteral("Confirm your master password"));
    dialog_->setLabelText(QStringLiteral("Touch ID is an extra way to unlock. Your password keeps working."));
    dialog_->setTextEchoMode(QLineEdit::Password);
    dialog_->setOkButtonText(QStringLiteral("Enable"));
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    if (auto* field = dialog_->findChild<QLineEdit*>()) field->setPlaceholderText(QStringLiteral("Master password"));
    // The dialog is deleted once closed, so the typed password goes with it; "Enable" takes it first.
    connect(dialog_, &QInputDialog::textValueSelected, this,
            [this](const QString& password) { enableTouchID(password); });
    dialog_->open();
}

}  // namespace drovane
