/*
 * Builds the password input as one row: a SecretField with the plain look, and an eye IconButton
 * beside it. The `revealed` flag drives everything through applyRevealed, which sets the echo
 * mode, the eye's icon and its help text. Because the inputs listen to the flag's `changed`
 * signal, a click on any input that shares the flag updates all of them. toggle flips the flag
 * and, when the field had the keyboard, gives focus back on the next turn of the event loop.
 */
#include "UI/Inputs/PasswordInput.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "UI/Buttons/IconButton.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Inputs/ReadOnlyField.h"
#include "UI/Inputs/RevealKey.h"
#include "UI/Inputs/SecretField.h"

namespace drovane {

PasswordInput::PasswordInput(const QString& title, FlagBinding* revealed, bool autofocus, Qt::Alignment alignment,
                             QWidget* parent)
    : QWidget(parent), revealed_(revealed ? revealed : new FlagBinding(false, this)), autofocus_(autofocus) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    field_ = new SecretField(this);
    // The plain look is applied before the caller's settings; setFramed later undoes its frame and
    // transparent base.
    PlainField::apply(field_);
    field_->setPlaceholderText(title);
    field_->setAccessibleName(title);
    field_->setAlignment(alignment | Qt::AlignVCenter);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(field_, 1);

    eye_ = new IconButton(Codicon::eye, QString(), PillKind::ghost, 24, this);
    layout->addWidget(eye_, 0, Qt::AlignVCenter);
    // Takes the eye out of the Tab chain and lets Ctrl+H in the field press it.
    RevealKey::attach(field_, eye_);

    connect(field_, &QLineEdit::textChanged, this, &PasswordInput::textChanged);
    connect(field_, &QLineEdit::returnPressed, this, &PasswordInput::submitted);
    connect(eye_, &QAbstractButton::clicked, this, &PasswordInput::toggle);
    connect(revealed_, &FlagBinding::changed, this, &PasswordInput::applyRevealed);
    // setValue emits only on a change, so the starting state would never reach the field without
    // this first call.
    applyRevealed();
}

void PasswordInput::setFramed() {
    field_->setFrame(true);
    // Drops the plain look's transparent base: the field takes the palette's own, through every change of it.
    field_->setPalette(QPalette());
}

QLineEdit* PasswordInput::field() const { return field_; }
QString PasswordInput::text() const { return field_->text(); }
void PasswordInput::wipe() { field_->wipe(); }
void PasswordInput::setText(const QString& text) { field_->setText(text); }
bool PasswordInput::isRevealed() const { return revealed_->value(); }

void PasswordInput::setReadOnly(bool readOnly) { ReadOnlyField::set(field_, readOnly); }

bool PasswordInput::isReadOnly() const { return field_->isReadOnly(); }

void PasswordInput::applyRevealed() {
    const bool shown = revealed_->value();
    field_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setIcon(shown ? Codicon::eyeClosed : Codicon::eye);
    // With the default name this reads "Show password" while hidden and "Hide password" while
    // shown.
    eye_->setHelp((shown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + shownName_);
}

void PasswordInput::setShownName(const QString& name) {
    shownName_ = name;
    // Runs again so the eye's help names the new thing at once, not at the next flip.
    applyRevealed();
}

void PasswordInput::toggle() {
    // Focus is read before the flip; the zero-delay timer restores it after the switch has been
    // processed, and the QPointer skips a field deleted meanwhile.
    const bool hadFocus = field_->hasFocus();
    revealed_->setValue(!revealed_->value());
    if (!hadFocus) return;
    // Give focus back once the switch has settled, as the field would after being rebuilt.
    QPointer<QLineEdit> field(field_);
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void PasswordInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, so an autofocus input takes the keyboard again each time it reappears.
    if (autofocus_) field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace drovane
