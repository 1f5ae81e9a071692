#pragma once
// A sign at the edge of a vertical scroll area that shows no scroll bar, telling that more lies beyond that edge: a
// band of `backdrop` along the edge with a chevron pointing on, the content fading into it. It shows only while the
// area can scroll that way, and a click on it scrolls half a view that way. It lies over the area's viewport,
// takes no keyboard focus and is named "Scroll up" or "Scroll down" to assistive technology. Main thread only.

#include <QColor>
#include <functional>

#include "UI/Buttons/AnimatedButton.h"

class QAbstractScrollArea;

namespace drovane {

class ScrollCue : public AnimatedButton {
    Q_OBJECT
  public:
    enum class Edge { top, bottom };
    static constexpr int band = 18;  // solid, holding the chevron
    static constexpr int fade = 10;  // the content fading into the band
    static constexpr int height = band + fade;
    static constexpr double chevronSize = 14;

    // Puts a cue at each end of `area`'s viewport; they live as long as the area. `backdrop` gives the colour the
    // content fades into (asked at every paint, so it follows the appearance). Where the viewport's top meets a
    // rounded outline of `topCornerRadius`, the top cue's corners follow it.
    static void attach(QAbstractScrollArea* area, std::function<QColor()> backdrop, double topCornerRadius = 0);

    ScrollCue(QAbstractScrollArea* area, Edge edge, std::function<QColor()> backdrop, double cornerRadius = 0);

    Edge edge() const { return edge_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();
    void follow();
    void scrollOn();

    QAbstractScrollArea* area_;
    Edge edge_;
    std::function<QColor()> backdrop_;
    double cornerRadius_;  // of the corners at the edge
};

}  // namespace drovane
