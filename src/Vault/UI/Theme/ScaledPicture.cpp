/*
 * Shows a scaled snapshot of another widget in that widget's place. It sits over the source's
 * position, translated into its own parent's coordinates, and follows the source's moves and
 * resizes through an event filter. On each paint it grabs the source and draws it scaled about its
 * centre over the canvas colour. It ignores the mouse, so clicks pass to what lies below.
 */
#include "UI/Theme/ScaledPicture.h"

#include <QEvent>
#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {

ScaledPicture::ScaledPicture(QWidget* source, QWidget* parent) : QWidget(parent), source_(source) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (source_) source_->installEventFilter(this);
    followSource();
}

void ScaledPicture::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void ScaledPicture::followSource() {
    if (!source_ || !parentWidget()) return;
    const QWidget* window = parentWidget()->window();
    // Both positions are mapped into the shared window so the offset holds even when source and
    // picture have different parents. Example: a source at (50,80) and a parent at (10,20) in the
    // window give a position of (40,60).
    setGeometry(QRect(source_->mapTo(window, QPoint()) - parentWidget()->mapTo(window, QPoint()), source_->size()));
}

bool ScaledPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == source_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) followSource();
    return QWidget::eventFilter(watched, event);
}

void ScaledPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The canvas fill covers the border the picture leaves bare when scaled below 1.
    painter.fillRect(rect(), Theme::canvas());
    if (!source_) return;
    // The source is grabbed afresh on every paint, so the picture shows it as it is at that
    // moment.
    const QPixmap picture = source_->grab();
    const QPointF centre = QRectF(rect()).center();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    painter.drawPixmap(QPointF(0, 0), picture);
}

}  // namespace drovane
