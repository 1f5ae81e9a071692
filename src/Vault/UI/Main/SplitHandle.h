#pragma once
// The invisible strip between the item list and the detail pane that the user drags sideways to resize the list.
// It draws nothing; its 16-point hit area (the 8-point gap and 4 points on either side) shows the column-resize
// pointer. Each drag step writes a width within the range the layout allows now (SplitDrag); what the width means
// and where it goes is the owner's. Main thread only.

#include <QWidget>
#include <functional>

#include "Main/SplitDrag.h"

namespace drovane {

class SplitHandle : public QWidget {
    Q_OBJECT
  public:
    static constexpr int gapWidth = 8;
    static constexpr int reach = 4;  // the hit area's margin beyond the gap on either side

    struct Binding {
        std::function<double()> width;            // the list's width as shown, read when a drag starts
        std::function<void(double)> setWidth;     // every step of a drag
        std::function<SplitDrag::Range()> range;  // asked at every step
    };

    explicit SplitHandle(Binding binding, QWidget* parent = nullptr);

    // Places the hit area over the gap whose left edge is `x`, from `top` down `height` points.
    void placeOverGap(int x, int top, int height);
    bool dragging() const { return drag_.dragging(); }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Binding binding_;
    SplitDrag drag_;
    std::optional<QPointF> pressedAt_;  // global
};

}  // namespace drovane
