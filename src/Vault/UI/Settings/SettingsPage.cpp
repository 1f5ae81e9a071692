#include "UI/Settings/SettingsPage.h"

#include <QVBoxLayout>

namespace drovane {

SettingsPage::SettingsPage(int height, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    sections_ = new QVBoxLayout;
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(spacing);
    layout->addLayout(sections_);
    layout->addStretch(1);
    setPageHeight(height);
}

void SettingsPage::addSection(QWidget* section) { sections_->addWidget(section); }

void SettingsPage::setPageHeight(int height) {
    if (height == height_) return;
    height_ = height;
    setFixedSize(width, height);
    emit pageHeightChanged(height);
}

}  // namespace drovane
