/*
 * Paints a numeric count in a rounded capsule whose width follows the text. setCount changes the
 * size and repaints.
 */
#include "UI/Main/CountBadge.h"

#include <QFontMetrics>
#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr int badgeHeight = 20;
constexpr int padding = 8;

QFont badgeFont() { return Theme::weighted(Theme::caption(), QFont::Medium); }

}  // namespace

CountBadge::CountBadge(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void CountBadge::setCount(size_t count) {
    // An unchanged count is ignored, which saves a relayout.
    if (count == count_) return;
    count_ = count;
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    // Width is the text advance plus 8 on each side; for example, "12" at 14 points wide gives 30
    // by 20.
    return {QFontMetrics(badgeFont()).horizontalAdvance(text()) + 2 * padding, badgeHeight};
}

QColor CountBadge::fill() { return Theme::withOpacity(Theme::primary(), 0.07); }

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // A radius of half the height turns the short ends into semicircles.
    painter.fillPath(Theme::continuousRoundedRect(capsule, capsule.height() / 2), fill());
    painter.setFont(badgeFont());
    painter.setPen(Theme::secondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace drovane
