/*
 * Draws the info glyph in a colour that follows the button's hover level, with a focus ring on a
 * 4-point rounded outline. A click hands the explanation to the shared menu panel controller,
 * which shows it in a bubble of `bubbleWidth` points.
 */
#include "UI/Tips/InfoTip.h"

#include <QPainter>

#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"

namespace drovane {

InfoTip::InfoTip(const QString& question, const QString& text, QWidget* parent) : AnimatedButton(parent), text_(text) {
    setFixedSize(width, height);
    setToolTip(QStringLiteral("What is this?"));
    setAccessibleName(question);
    setAccessibleDescription(text);
    // The lambda reads `text_` when clicked; only the constructor sets it.
    connect(this, &QAbstractButton::clicked, this,
            [this] { MenuPanelController::shared().showText(text_, this, bubbleWidth); });
}

// `hoverLevel()` weights the mix, so the colour follows the hover animation the button base class
// drives.
QColor InfoTip::glyphColor() const { return Theme::mix(Theme::secondary(), Theme::accentColor(), hoverLevel()); }

void InfoTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    IconFont::draw(painter, Codicon::info, QRectF(rect()), glyphSize, glyphColor());
    paintFocusRing(painter, Theme::continuousRoundedRect(QRectF(rect()), 4));
}

}  // namespace drovane
