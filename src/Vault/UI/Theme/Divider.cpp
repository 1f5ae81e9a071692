/*
 * A fixed height of one point with a horizontally expanding policy lets a layout stretch the rule;
 * painting fills the whole rectangle.
 */
#include "UI/Theme/Divider.h"

#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::separator());
}

}  // namespace drovane
