/*
 * Builds the row as one horizontal line: the wrapping label takes all spare width, and the
 * control, when given, keeps its own size at the trailing edge.
 */
#include "UI/Settings/SettingsRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "UI/Theme/Theme.h"

namespace drovane {

SettingsRow::SettingsRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label)), control_(control) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    label_->setFont(Theme::body());
    label_->setWordWrap(true);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    if (control_) layout->addWidget(control_, 0, Qt::AlignVCenter);
}

}  // namespace drovane
