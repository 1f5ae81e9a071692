/*
 * Lays out the label, an optional stretch, the control and any extra widgets in one horizontal
 * box. letLabelTakeTheRoom relies on that order, looking for the stretch at index 1.
 */
#include "UI/Settings/LabelledRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "UI/Theme/Theme.h"

namespace drovane {

LabelledRow::LabelledRow(const QString& label, QWidget* control, QWidget* parent)
    : LabelledRow(label, control, {}, parent) {}

LabelledRow::LabelledRow(const QString& label, QWidget* control, std::initializer_list<QWidget*> more, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label)), control_(control) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    label_->setFont(Theme::body());
    layout->addWidget(label_);
    // A control whose horizontal policy carries ExpandFlag (a line edit's Expanding) gets stretch
    // 1 and no spacer. Any other control gets a spacer before it and is pushed to the trailing
    // edge.
    const bool grows = control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    if (!grows) layout->addStretch(1);
    layout->addWidget(control, grows ? 1 : 0, Qt::AlignVCenter);
    for (QWidget* next : more) {
        // The box already puts `spacing` (12) between items, so adding 8 − 12 = −4 leaves 8
        // between the extra widgets.
        layout->addSpacing(8 - spacing);
        layout->addWidget(next, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(minimumHeight);
    label_->setBuddy(control);
}

void LabelledRow::letLabelTakeTheRoom() {
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Index 1 holds the stretch only when the control does not grow; for a growing control it is
    // the control itself, which is kept.
    if (QLayoutItem* item = box->itemAt(1); item && item->spacerItem()) delete box->takeAt(1);
    box->setStretchFactor(label_, 1);
}

}  // namespace drovane
