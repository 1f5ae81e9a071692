/*
 * Paints the switch from its checked, enabled and focus state, taking its fills from the theme on
 * each paint so they follow the appearance. The size is fixed from sizeHint: the track grown by
 * ringRoom on each side.
 */
#include "UI/Settings/SettingsSwitch.h"

#include <QPainter>

#include "UI/Theme/Theme.h"

namespace drovane {

SettingsSwitch::SettingsSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleName);
    // 32 by 18 grown by 3 on each side gives 38 by 24, so no layout can stretch the track.
    setFixedSize(sizeHint());
}

QColor SettingsSwitch::onFill() { return Theme::accentColor(); }
// The secondary text colour at a third, deepened as far as the surfaces need.
QColor SettingsSwitch::offFill() { return Theme::markOn(Theme::secondary(), 0.35); }

QColor SettingsSwitch::knobFill(bool on) {
    // The track is judged by the colour it shows over the card, so a translucent fill is measured
    // as it is seen.
    const QColor track = Theme::paintedOver(on ? onFill() : offFill(), Theme::card());
    if (Theme::contrastRatio(Theme::white(), track) >= 3) return Theme::white();
    return Theme::card();
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // outer is inset by half the 1.5 pen so the ring's stroke stays inside the widget; the track
    // is inset by ringRoom, which leaves the gap between ring and track.
    const QRectF outer = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QRectF track = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? onFill() : offFill();
    if (!isEnabled()) fill = Theme::withOpacity(fill, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // The knob is 4 less than the track's height, leaving 2 on each side: on an 18-high track it
    // is a 14 circle, 2 from the leading edge, or 2 from the trailing edge while checked.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(knobFill(isChecked()));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::accentColor(), 1.5));
        painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    }
}

}  // namespace drovane
