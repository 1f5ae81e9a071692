#include "UI/Theme/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

namespace drovane {
namespace {

// One pass of a box blur of half-width `half` along the rows (or, with `vertical`, the columns) of an 8-bit alpha
// image, with zero beyond the edges.
void boxBlur(QImage& image, int half, bool vertical) {
    const int lines = vertical ? image.width() : image.height();
    const int length = vertical ? image.height() : image.width();
    const int step = vertical ? int(image.bytesPerLine()) : 1;
    const int window = 2 * half + 1;
    // Zero padding either side, and one more at the end for the last step of the running sum.
    std::vector<uchar> line(size_t(length) + 2 * size_t(half) + 1, 0);
    for (int l = 0; l < lines; ++l) {
        uchar* start = vertical ? image.bits() + l : image.scanLine(l);
        for (int i = 0; i < length; ++i) line[size_t(half + i)] = start[i * step];
        int sum = 0;
        for (int i = 0; i < window; ++i) sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            start[i * step] = uchar((sum + half) / window);
            sum += line[size_t(i + window)] - line[size_t(i)];
        }
    }
}

}  // namespace

int SoftShadow::margin() const {
    return int(std::ceil(radius * 1.5 + std::max(std::abs(offset.x()), std::abs(offset.y()))));
}

void SoftShadow::paint(QPainter& painter, const QPainterPath& shape) const {
    if (opacity <= 0 || shape.isEmpty()) return;
    // Three box passes come close to a Gaussian blur; a box of about the radius gives a fade of about the radius
    // either side of the edge, with a faint tail reaching half as far again.
    const int half = std::max(1, int(std::lround(radius / 2)));
    const int reach = 3 * half + 1;
    const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach);
    QImage silhouette(bounds.size(), QImage::Format_Alpha8);
    silhouette.fill(0);
    {
        QPainter fill(&silhouette);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.translate(-bounds.topLeft());
        fill.fillPath(shape, Qt::black);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(silhouette, half, false);
        boxBlur(silhouette, half, true);
    }
    QImage shadow(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    {
        QPainter mask(&shadow);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, silhouette);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(bounds.topLeft()) + offset, shadow);
    painter.restore();
}

}  // namespace drovane
