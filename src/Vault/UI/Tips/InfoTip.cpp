#include "UI/Tips/InfoTip.h"

#include <QPainter>

#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane {

InfoTip::InfoTip(const QString& text, QWidget* parent) : AnimatedButton(parent), text_(text) {
    setFixedSize(width, height);
    setToolTip(QStringLiteral("What is this?"));
    setAccessibleName(QStringLiteral("What is this?"));
    setAccessibleDescription(text);
    connect(this, &QAbstractButton::clicked, this,
            [this] { MenuPanelController::shared().showText(text_, this, bubbleWidth); });
}

QColor InfoTip::glyphColor() const {
    const QColor rest = Theme::secondary(), hot = Theme::accentColor();
    const double h = hoverLevel();
    const auto mix = [h](float a, float b) { return float(a + (b - a) * h); };
    return QColor::fromRgbF(mix(rest.redF(), hot.redF()), mix(rest.greenF(), hot.greenF()), mix(rest.blueF(), hot.blueF()),
                            mix(rest.alphaF(), hot.alphaF()));
}

void InfoTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    IconFont::draw(painter, Codicon::info, QRectF(rect()), glyphSize, glyphColor());
}

}  // namespace drovane
