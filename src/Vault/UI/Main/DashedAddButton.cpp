/*
 * Draws an add button: a dashed rounded square with a centred plus glyph, and optionally a caption
 * line below it. Its size is fixed once in the constructor from sizeHint, so side, caption and
 * width cannot change afterwards.
 */
#include "UI/Main/DashedAddButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

DashedAddButton::DashedAddButton(double side, double radius, double glyphSize, const QString& caption, int captionWidth,
                                 QWidget* parent)
    : AnimatedButton(parent),
      side_(side),
      radius_(radius),
      glyphSize_(glyphSize),
      caption_(caption),
      captionWidth_(std::max(captionWidth, int(std::ceil(side)))) {
    setFixedSize(sizeHint());
}

QSize DashedAddButton::sizeHint() const {
    // A fractional side is rounded up so the face is never clipped.
    const int side = int(std::ceil(side_));
    if (caption_.isEmpty()) return {side, side};
    // The height stacks the face, the 6-point gap and one caption line.
    return {captionWidth_, side + captionGap + QFontMetrics(Theme::caption()).height()};
}

// The face is centred horizontally at the top, above the caption.
QRectF DashedAddButton::faceRect() const { return {(width() - side_) / 2, 0, side_, side_}; }

void DashedAddButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face = faceRect();
    // A stroke is centred on its path, so insetting by half the border keeps the whole dash inside
    // the face.
    const double inset = borderWidth / 2;
    QPen dashes(Theme::withOpacity(Theme::primary(), borderOpacity), borderWidth);
    // Qt counts dashes in pen widths.
    dashes.setDashPattern({4 / borderWidth, 3 / borderWidth});
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    const QPainterPath outline = Theme::continuousRoundedRect(face.adjusted(inset, inset, -inset, -inset), radius_);
    painter.drawPath(outline);
    IconFont::draw(painter, Codicon::add, face, glyphSize_, Theme::secondary());
    if (!caption_.isEmpty()) {
        painter.setFont(Theme::caption());
        painter.setPen(Theme::secondary());
        const QRectF line(0, side_ + captionGap, width(), height() - side_ - captionGap);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(painter.font()).elidedText(caption_, Qt::ElideRight, width()));
    }
    // The focus ring follows the face's outline, not the whole widget with its caption.
    paintFocusRing(painter, Theme::continuousRoundedRect(face, radius_));
}

}  // namespace drovane
