/*
 * Stores the key as native text once at construction and derives size and drawing from two fonts:
 * the cap's 10-pixel semibold caption and the plain caption for the label. capSize serves both
 * sizeHint and paintEvent, so the measured and the drawn cap agree. setLabel refreshes the
 * accessible name and asks for new geometry, since the width depends on the label.
 */
#include "UI/QuickAccess/KeyHint.h"

#include <QFontMetrics>
#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr int gap = 4;
constexpr int capPadding = 5;

QFont capFont() {
    QFont font = Theme::weighted(Theme::caption(), QFont::DemiBold);
    font.setPixelSize(10);
    return font;
}

}  // namespace

KeyHint::KeyHint(const QKeySequence& key, const QString& label, QWidget* parent)
    : QWidget(parent), key_(key.toString(QKeySequence::NativeText)), label_(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key_ + QLatin1Char(' ') + label_);
}

void KeyHint::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    setAccessibleName(key_ + QLatin1Char(' ') + label_);
    updateGeometry();
    update();
}

QSize KeyHint::capSize() const {
    const QFontMetrics metrics(capFont());
    // The cap is the key's advance plus 5 on each side, and one font height plus 2 high.
    return {metrics.horizontalAdvance(key_) + 2 * capPadding, metrics.height() + 2};
}

QSize KeyHint::sizeHint() const {
    const QFontMetrics labelMetrics(Theme::caption());
    const QSize cap = capSize();
    // The height is the taller of the cap and the label line.
    return {cap.width() + gap + labelMetrics.horizontalAdvance(label_) + 1,
            std::max(cap.height(), labelMetrics.height())};
}

void KeyHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = capSize();
    // Centred vertically: in an 18-high widget a 15-high cap starts at 1.5.
    const QRectF cap(0, (height() - size.height()) / 2.0, size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::hairline());
    painter.drawRoundedRect(cap, 4, 4);
    painter.setFont(capFont());
    painter.setPen(Theme::primary());
    painter.drawText(cap, Qt::AlignCenter, key_);
    painter.setFont(Theme::caption());
    painter.setPen(Theme::secondary());
    // The label fills the width right of the cap and the 4-point gap.
    painter.drawText(QRectF(cap.right() + gap, 0, width() - cap.right() - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace drovane
