/*
 * Draws a fading band with a chevron at an end of a vertical scroll area's viewport, as a button.
 * attach makes two cues, one for each end. Each cue watches the viewport's resize and move events
 * to lay itself over that end, follows the vertical bar's range and value to show itself only
 * while that way can scroll, and moves the bar by half a view when clicked. Painting asks the
 * backdrop function for its colour each time and clips the band to rounded corners when a radius
 * is given.
 */
#include "UI/Scrollers/ScrollCue.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

// The top cue gets a copy of backdrop, and only then is backdrop moved into the bottom cue; the
// reverse order would hand the top cue an empty function. Only the top cue gets the corner radius.
void ScrollCue::attach(QAbstractScrollArea* area, std::function<QColor()> backdrop, double topCornerRadius) {
    new ScrollCue(area, Edge::top, backdrop, topCornerRadius);
    new ScrollCue(area, Edge::bottom, std::move(backdrop));
}

ScrollCue::ScrollCue(QAbstractScrollArea* area, Edge edge, std::function<QColor()> backdrop, double cornerRadius)
    : AnimatedButton(area), area_(area), edge_(edge), backdrop_(std::move(backdrop)), cornerRadius_(cornerRadius) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(edge_ == Edge::top ? QStringLiteral("Scroll up") : QStringLiteral("Scroll down"));
    // place copies the viewport's geometry, so it must run again whenever the viewport is resized
    // or moved.
    area_->viewport()->installEventFilter(this);
    QScrollBar* bar = area_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollCue::follow);
    connect(bar, &QScrollBar::valueChanged, this, &ScrollCue::follow);
    connect(this, &QAbstractButton::clicked, this, &ScrollCue::scrollOn);
    // The bar's signals fire only on change, so the first placement and visibility are set here.
    place();
    follow();
}

bool ScrollCue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
    // The watched event is not consumed; the viewport still handles it.
    return AnimatedButton::eventFilter(watched, event);
}

void ScrollCue::place() {
    const QRect view = area_->viewport()->geometry();
    // QRect's bottom is its last row, hence the + 1. A viewport at 0 and 300 high ends at 299, so
    // the bottom cue starts at 300 - 28 = 272.
    const int top = edge_ == Edge::top ? view.top() : view.bottom() + 1 - height;
    setGeometry(view.left(), top, view.width(), height);
    raise();
}

void ScrollCue::follow() {
    const QScrollBar* bar = area_->verticalScrollBar();
    // When the content fits, value equals both minimum and maximum, and both cues hide.
    setVisible(edge_ == Edge::top ? bar->value() > bar->minimum() : bar->value() < bar->maximum());
}

void ScrollCue::scrollOn() {
    QScrollBar* bar = area_->verticalScrollBar();
    // For a viewport 300 high a click moves by 150; the floor of 1 keeps a tiny viewport moving.
    const int step = std::max(1, area_->viewport()->height() / 2);
    bar->setValue(bar->value() + (edge_ == Edge::top ? -step : step));
}

void ScrollCue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor solid = backdrop_();
    QColor clear = solid;
    clear.setAlpha(0);
    // Solid at the edge, clear towards the content.
    QLinearGradient shade(0, edge_ == Edge::top ? 0 : height, 0, edge_ == Edge::top ? height : 0);
    shade.setColorAt(0, solid);
    shade.setColorAt(double(band) / height, solid);
    shade.setColorAt(1, clear);
    if (cornerRadius_ > 0) {
        // Rounded at the edge only: the shape runs on past the other side, out of the cue.
        const QRectF shape = edge_ == Edge::top ? QRectF(0, 0, width(), height + cornerRadius_)
                                                : QRectF(0, -cornerRadius_, width(), height + cornerRadius_);
        painter.setClipPath(Theme::continuousRoundedRect(shape, cornerRadius_));
    }
    painter.fillRect(rect(), shade);
    // Clipping ends before the chevron, so the rounded outline never cuts it.
    painter.setClipping(false);
    // The font has no upward chevron: the downward one, turned about its centre.
    const double top = edge_ == Edge::top ? 0 : height - band;
    // The chevron sits centred in the solid band. For a cue 200 wide at the top it lies at x 93, y
    // 2, 14 square.
    const QRectF glyph((width() - chevronSize) / 2, top + (band - chevronSize) / 2, chevronSize, chevronSize);
    if (edge_ == Edge::top) {
        painter.translate(glyph.center());
        painter.rotate(180);
        painter.translate(-glyph.center());
    }
    // The chevron moves from the secondary towards the primary colour as hoverLevel rises.
    IconFont::draw(painter, Codicon::chevronDown, glyph, chevronSize,
                   Theme::mix(Theme::secondary(), Theme::primary(), hoverLevel()));
}

}  // namespace drovane
