#include "UI/Settings/SettingsRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

QLabel* bodyLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Theme::body());
    return label;
}

}  // namespace

SettingsRow::SettingsRow(const QString& label, QWidget* control, QWidget* parent)
    : SettingsRow(bodyLabel(label), control, parent) {
    label_ = static_cast<QLabel*>(leading_);
}

SettingsRow::SettingsRow(QWidget* leading, QWidget* control, QWidget* parent)
    : QWidget(parent), leading_(leading), control_(control) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(leading_, 1);
    if (control_) layout->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QLabel* SettingsRow::note(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Theme::caption());
    label->setWordWrap(true);
    Theme::setTextColor(label, Theme::secondary());
    return label;
}

}  // namespace drovane
