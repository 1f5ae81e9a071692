/*
 * Draws a column of rows_ dots for each value, spread across the width, lighting from the bottom a
 * share of dots that follows the value over the largest value and drawing the rest faint. The
 * height is fixed by the rows and dot sizes, while the width follows the layout.
 */
#include "UI/Theme/DotMatrix.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "UI/Theme/Theme.h"

namespace drovane {

DotMatrix::DotMatrix(std::vector<int> values, QColor color, int rows, double dot, double gap, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), color_(color), rows_(std::max(rows, 1)), dot_(dot), gap_(gap) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(chartHeight())));
}

void DotMatrix::setValues(std::vector<int> values) {
    values_ = std::move(values);
    update();
}

// Rows times dot plus gap, less the gap after the last row: 5 rows of dot 4 and gap 2 give 6 x 5 -
// 2 = 28.
double DotMatrix::chartHeight() const { return (dot_ + gap_) * rows_ - gap_; }

int DotMatrix::peak() const {
    // Starting at 1 keeps the peak positive for empty, all-zero or negative values, so litCount
    // never divides by zero.
    int result = 1;
    for (int v : values_) result = std::max(result, v);
    return result;
}

int DotMatrix::litCount(int value, int peak, int rows) {
    if (value <= 0) return 0;
    // Any positive value lights at least one dot: value 3, peak 10 and 5 rows give ceil(1.5) = 2
    // lit dots.
    return std::max(1, static_cast<int>(std::ceil(double(value) / double(std::max(peak, 1)) * rows)));
}

double DotMatrix::columnX(int index, double width) const {
    const auto n = static_cast<int>(values_.size());
    // The first column sits at 0 and the last at width - dot, so its dot ends at the right edge; a
    // single value sits at 0.
    const double step = n >= 2 ? (width - dot_) / (n - 1) : 0;
    return step * index;
}

QSize DotMatrix::sizeHint() const { return QSize(0, static_cast<int>(std::ceil(chartHeight()))); }
QSize DotMatrix::minimumSizeHint() const { return sizeHint(); }

void DotMatrix::paintEvent(QPaintEvent*) {
    if (values_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int top = peak();
    QPainterPath lit, faint;
    for (size_t i = 0; i < values_.size(); ++i) {
        const int count = litCount(values_[i], top, rows_);
        const double x = columnX(static_cast<int>(i), width());
        for (int r = 0; r < rows_; ++r) {
            // Row 0 is the top, so the last `count` rows, the bottom ones, are lit.
            QPainterPath& path = r >= rows_ - count ? lit : faint;
            path.addEllipse(QRectF(x, (dot_ + gap_) * r, dot_, dot_));
        }
    }
    // All faint dots and then all lit dots are filled as one path each, the faint ones at 0.15 of
    // the colour.
    painter.fillPath(faint, Theme::withOpacity(color_, 0.15));
    painter.fillPath(lit, color_);
}

}  // namespace drovane
