#include "UI/Settings/SettingsPage.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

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
    fitShownHeight();
}

int SettingsPage::neededHeight() const {
    // The sections' needs do not depend on the page's height, so following them cannot set off a loop of resizes.
    // Fonts and styles come with polishing, which Qt otherwise leaves until the page is first shown.
    ensurePolished();
    const QLayout* column = layout();
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                   : column->totalSizeHint().height();
    return std::max(needed, column->totalMinimumSize().height());
}

void SettingsPage::fitToSections() {
    fitsSections_ = true;
    fitShownHeight();
}

void SettingsPage::fitShownHeight() {
    const int shown = fitsSections_ ? std::min(height_, neededHeight()) : height_;
    if (shown == shown_) return;
    shown_ = shown;
    setFixedSize(width, shown);
    emit pageHeightChanged(shown);
}

bool SettingsPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A section shown, hidden or grown: the page's needs may have changed.
    if (event->type() == QEvent::LayoutRequest && fitsSections_) fitShownHeight();
    return handled;
}

}  // namespace drovane
