/*
 * The locked face of quick access: either a password row with an error line under it, or, when the
 * model has no vault, a note with a button that opens the main window. The field's edits, Return
 * and the Touch ID button go to the model; refresh reads the model's state back into the widgets
 * (which row shows, the field's text, Touch ID, the busy state and the error), and the constructor
 * runs it once. applyColours sets the theme colours of the no-vault row; the error's colour is set
 * in refresh.
 */
#include "UI/QuickAccess/QuickAccessLockedFace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "AppIdentity.h"
#include "QuickAccess/QuickAccessModel.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Inputs/ReadOnlyField.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/FaceField.h"
#include "UI/Theme/BusyIndicator.h"
#include "UI/Theme/Theme.h"

namespace drovane {

QuickAccessLockedFace::QuickAccessLockedFace(QuickAccessModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    // Top to bottom: password row, error line, no-vault row; refresh shows either the first two or
    // the last.
    passwordRow_ = makePasswordRow();
    column->addWidget(passwordRow_);
    error_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft);
    error_->setFont(Theme::caption());
    column->addWidget(error_);
    noVaultRow_ = makeNoVaultRow();
    column->addWidget(noVaultRow_);
    applyColours();
    refresh();
}

QWidget* QuickAccessLockedFace::makePasswordRow() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    field_ = FaceField::add(row, Codicon::lock, 16);
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QStringLiteral("Master password to unlock"));
    field_->setAccessibleName(field_->placeholderText());
    // textEdited, not textChanged: only typing reaches the model, so the text refresh writes into
    // the field is not sent back.
    connect(field_, &QLineEdit::textEdited, &model_, &QuickAccessModel::setPassword);
    connect(field_, &QLineEdit::returnPressed, &model_, &QuickAccessModel::submitPassword);
    // A mistyped password stays, selected, so that typing replaces it rather than adding to it.
    connect(&model_, &QuickAccessModel::passwordRejected, field_, &QLineEdit::selectAll);

    touchID_ = new PillButton(QStringLiteral("Touch ID"), Codicon::unlock, PillKind::secondary, true);
    connect(touchID_, &QAbstractButton::clicked, &model_, &QuickAccessModel::unlockWithTouchID);
    row->addWidget(touchID_);

    busy_ = new BusyIndicator;
    // Hidden while idle but keeping its place, so the row does not jump when an unlock starts.
    QSizePolicy keepsPlace = busy_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    busy_->setSizePolicy(keepsPlace);
    row->addWidget(busy_);
    return holder;
}

QWidget* QuickAccessLockedFace::makeNoVaultRow() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    noVaultGlyph_ = new Icon(Codicon::info, 16);
    // Aligned to the top, so the glyph stays level with the title when the message wraps.
    row->addWidget(noVaultGlyph_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    noVaultTitle_ = new QLabel(QStringLiteral("No vault yet"));
    QFont titleFont = Theme::headline();
    titleFont.setPixelSize(16);
    noVaultTitle_->setFont(titleFont);
    noVaultMessage_ = new QLabel(QStringLiteral("Create one, or connect one you already have, in the main window."));
    noVaultMessage_->setFont(Theme::body());
    noVaultMessage_->setWordWrap(true);
    // Plain text, so the strings are never read as rich text.
    for (QLabel* label : {noVaultTitle_, noVaultMessage_}) {
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);

    // Built from the name's data and size, without relying on a terminating null.
    const QString name = QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size()));
    openMainWindow_ = new PillButton(QStringLiteral("Open ") + name, Codicon::linkExternal, PillKind::primary, true);
    connect(openMainWindow_, &QAbstractButton::clicked, &model_, &QuickAccessModel::openMainWindow);
    row->addWidget(openMainWindow_, 0, Qt::AlignVCenter);
    return holder;
}

bool QuickAccessLockedFace::showsNoVault() const { return !model_.hasVault(); }

QWidget* QuickAccessLockedFace::focusTarget() const {
    // Focus goes to whichever row refresh shows.
    return showsNoVault() ? static_cast<QWidget*>(openMainWindow_) : field_;
}

void QuickAccessLockedFace::refresh() {
    const bool noVault = showsNoVault();
    passwordRow_->setVisible(!noVault);
    noVaultRow_->setVisible(noVault);
    // Rewritten only when it differs, so a refresh does not lose the cursor or the selection made
    // after a rejected password.
    if (field_->text() != model_.password()) {
        // Emptied (or replaced) by the model: the field keeps no copy, nor an undo step holding the old text.
        field_->clear();
        field_->setText(model_.password());
    }
    touchID_->setVisible(model_.offersTouchID());
    busy_->setVisible(model_.isBusy());
    // What is typed while the password is checked would join it: the field takes none then.
    ReadOnlyField::set(field_, model_.isBusy());
    // The error line stays hidden on the no-vault face even when the model holds an error.
    error_->setVisible(!noVault && model_.unlockError().has_value());
    // With no error the label gets empty text, which also clears any tooltip it showed.
    error_->setText(model_.unlockError().value_or(QString()));
    error_->setColor(&Theme::red);
}

void QuickAccessLockedFace::applyColours() {
    noVaultGlyph_->setColor(&Theme::secondary);
    Theme::setTextColor(noVaultTitle_, &Theme::primary);
    Theme::setTextColor(noVaultMessage_, &Theme::secondary);
}

}  // namespace drovane
