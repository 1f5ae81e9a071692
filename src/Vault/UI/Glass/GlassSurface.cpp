/*
 * Stretches the content edge to edge over a rounded fill of the material colour. The BorderOverlay
 * child is created after the content is laid out, so as the later sibling it stacks above the
 * content.
 */
#include "UI/Glass/GlassSurface.h"

#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/BorderOverlay.h"
#include "UI/Theme/Theme.h"

namespace drovane {

GlassSurface::GlassSurface(double cornerRadius, bool, QWidget* content, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    new BorderOverlay(this, cornerRadius, 1, &Theme::hairline);
}

QColor GlassSurface::materialColor() {
    // A regular material: the window colour, lifted a little and slightly see-through.
    QColor colour = Theme::isDark() ? Theme::canvas().lighter(118) : Theme::canvas().lighter(104);
    // Alpha 0.92 of 1 makes the fill slightly see-through.
    colour.setAlphaF(0.92f);
    return colour;
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the rounded path is filled, so the corners outside it are left unpainted.
    painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), radius_), materialColor());
}

}  // namespace drovane
