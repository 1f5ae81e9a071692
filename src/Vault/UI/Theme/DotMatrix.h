#pragma once
// A small column chart made of dots: one column per value, `rows` dots high, lit from the bottom in proportion to
// the largest value (any non-zero value lights at least one dot); unlit dots stay as a faint grid. The height is
// fixed by the dots; the width is whatever the layout offers, first column at the left edge, last at the right.

#include <QColor>
#include <QWidget>
#include <vector>

namespace drovane {

class DotMatrix : public QWidget {
    Q_OBJECT
public:
    DotMatrix(std::vector<int> values, QColor color, int rows, double dot, double gap, QWidget* parent = nullptr);

    void setValues(std::vector<int> values);
    const std::vector<int>& values() const { return values_; }

    // (dot + gap) x rows - gap.
    double chartHeight() const;
    // The number of dots lit for `value` in a chart whose peak is `peak`.
    static int litCount(int value, int peak, int rows);
    // The largest value, at least 1.
    int peak() const;
    // The x of column `index`'s dots for a chart `width` wide.
    double columnX(int index, double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> values_;
    QColor color_;
    int rows_;
    double dot_;
    double gap_;
};

}  // namespace drovane
