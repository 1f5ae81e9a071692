#include "UI/QuickAccess/QuickAccessLockedFace.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QuickAccess/QuickAccessModel.h"
#include "UI/Buttons/PillButton.h"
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
    auto* row = new QHBoxLayout;
    row->setSpacing(12);

    field_ = FaceField::add(row, Codicon::lock, 16);
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QStringLiteral("Master password to unlock"));
    field_->setAccessibleName(field_->placeholderText());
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
    column->addLayout(row);

    error_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft);
    error_->setFont(Theme::caption());
    column->addWidget(error_);
    refresh();
}

void QuickAccessLockedFace::refresh() {
    if (field_->text() != model_.password()) {
        // Emptied (or replaced) by the model: the field keeps no copy, nor an undo step holding the old text.
        field_->clear();
        field_->setText(model_.password());
    }
    touchID_->setVisible(model_.offersTouchID());
    busy_->setVisible(model_.isBusy());
    // What is typed while the password is checked would join it: the field takes none then.
    ReadOnlyField::set(field_, model_.isBusy());
    error_->setVisible(model_.unlockError().has_value());
    error_->setText(model_.unlockError().value_or(QString()));
    error_->setColor(Theme::red());
}

}  // namespace drovane
