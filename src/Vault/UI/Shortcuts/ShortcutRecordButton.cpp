/*
 * Paints the shortcut recorder's face itself and sizes it from its text. setFace changes the text
 * and the recording flag together and asks for a new layout and a repaint. sizeHint measures the
 * text in faceFont, and paintEvent draws the box, the text and the focus ring. The recording
 * colours are static, so they can be computed without a button.
 */
#include "UI/Shortcuts/ShortcutRecordButton.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr int faceMinimumWidth = 130;
constexpr int faceHeight = 28;
constexpr int horizontalPadding = 12;
constexpr double cornerRadius = 8;

}  // namespace

ShortcutRecordButton::ShortcutRecordButton(QWidget* parent) : AnimatedButton(parent) {
    // With a fixed policy the layout gives exactly sizeHint, which follows the label's width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutRecordButton::setFace(const QString& text, bool recording) {
    // Nothing changed, so no layout pass and no repaint.
    if (text == this->text() && recording == recording_) return;
    recording_ = recording;
    setText(text);
    // The width depends on the text, so the layout must ask for the size again.
    updateGeometry();
    update();
}

QFont ShortcutRecordButton::faceFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(Theme::body().pixelSize());
    font.setWeight(QFont::Medium);
    return font;
}

QSize ShortcutRecordButton::sizeHint() const {
    const double textWidth = QFontMetricsF(faceFont()).horizontalAdvance(text());
    // A label 150.3 wide gives ceil 151 plus 24 padding, 175 × 28; a label 60 wide gives 84, which
    // the minimum raises to 130.
    return QSize(std::max(faceMinimumWidth, int(std::ceil(textWidth)) + 2 * horizontalPadding), faceHeight);
}

QColor ShortcutRecordButton::recordingFill() { return Theme::withOpacity(Theme::primary(), 0.10); }

QColor ShortcutRecordButton::recordingInk() {
    // The ink is worked out against the colour the translucent fill gives over the canvas, not
    // against the canvas alone.
    return Theme::textTint(Theme::accentColor(), {Theme::paintedOver(recordingFill(), Theme::canvas())});
}

void ShortcutRecordButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = recording_ ? 1.5 : 1.0;
    // The border lies inside the box.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QPainterPath shape = Theme::continuousRoundedRect(box, cornerRadius - border / 2);
    painter.fillPath(shape, recording_ ? recordingFill() : Theme::withOpacity(Theme::primary(), 0.06));
    painter.setPen(QPen(recording_ ? Theme::accentColor() : Theme::hairline(), border));
    painter.drawPath(shape);

    painter.setFont(faceFont());
    painter.setPen(recording_ ? recordingInk() : Theme::primary());
    // The text is kept off the sides by the same padding on each side that sizeHint adds.
    painter.drawText(QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter, text());
    // Drawn last, on the box's own shape, so the fill does not cover it.
    paintFocusRing(painter, shape);
}

}  // namespace drovane
