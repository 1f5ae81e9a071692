/*
 * Paints the card, glyph and title itself, and drives the hover look through a LevelAnimation
 * whose level, from 0 to 1, blends the border toward the accent and scales the shadow's opacity.
 * Enter and leave events set hovering_ and aim the animation, at 1 only for a tile with an
 * address. The animation's callback recolours the drop shadow and repaints. The key and focus
 * handlers make Return and Enter open addressed tiles and keep the focus ring in step with focus.
 */
#include "UI/ItemDetail/UsedTile.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Icons/IconFont.h"
#include "UI/Theme/LevelAnimation.h"
#include "UI/Theme/Theme.h"

namespace drovane {

namespace {

constexpr double cornerRadius = 12;
constexpr int hotMilliseconds = 150;
constexpr double hotShadowOpacity = 0.08;

QFont titleFont() { return Theme::weighted(Theme::caption(), QFont::Medium); }

}  // namespace

UsedTile::UsedTile(const QString& title, const QString& help, std::optional<QString> address, Glyph glyph,
                   QWidget* parent)
    : QAbstractButton(parent), title_(title), address_(std::move(address)), glyph_(std::move(glyph)) {
    setToolTip(help);
    setAccessibleName(title);
    setAccessibleDescription(help);
    setMinimumHeight(minimumHeight);
    // Expanding across and fixed in height; inside a TileGrid the grid sets the geometry itself.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(address_ ? Qt::TabFocus : Qt::NoFocus);
    if (address_) setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);  // Qt's blur radius spans both sides of the edge: 8 points of fade
    shadow->setOffset(0, 3);
    // The shadow starts fully transparent, so a tile that never becomes hot never shows one.
    shadow->setColor(QColor(0, 0, 0, 0));
    setGraphicsEffect(shadow);
    // On each callback the shadow takes the current opacity, up to 0.08 at full level, and the
    // repaint picks up the blended border colour.
    animation_ = new LevelAnimation(this, hotMilliseconds, [this, shadow] {
        shadow->setColor(QColor::fromRgbF(0, 0, 0, float(shadowOpacity())));
        update();
    });
}

// A hovered tile without an address never counts as hot.
bool UsedTile::isHot() const { return hovering_ && address_.has_value(); }

QColor UsedTile::borderColor() const {
    // At level 0 the border is the hairline colour, at 1 the accent at half opacity, and levels in
    // between blend the two.
    return Theme::mix(Theme::hairline(), Theme::withOpacity(Theme::accentColor(), 0.5), animation_->level());
}

double UsedTile::shadowOpacity() const { return hotShadowOpacity * animation_->level(); }

QSize UsedTile::sizeHint() const { return {104, minimumHeight}; }

void UsedTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    // A tile without an address animates to 0, so it stays flat while hovered.
    animation_->animateTo(isHot() ? 1 : 0);
}

void UsedTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    // Leaving always aims at 0, whether or not the tile has an address.
    animation_->animateTo(0);
}

void UsedTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays crisp and inside
    // the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = Theme::continuousRoundedRect(card, cornerRadius);
    painter.fillPath(outline, Theme::card());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(outline);

    // Glyph and title as one centred column, 8 points apart.
    const QFont font = titleFont();
    const QFontMetrics metrics(font);
    // For a font 16 high the column is 40 + 8 + 16 = 64, so in a tile 92 high it starts at top 14.
    const double columnHeight = glyphSide + 8 + metrics.height();
    const double top = (height() - columnHeight) / 2;
    const QRectF glyph((width() - glyphSide) / 2.0, top, glyphSide, glyphSide);
    // A non-null picture, such as an application icon, is drawn scaled into the glyph rect.
    // Otherwise a rounded tile of the glyph's colour is painted with the icon-font glyph in white
    // on it.
    if (!glyph_.picture.isNull()) {
        painter.drawPixmap(glyph, glyph_.picture, QRectF(glyph_.picture.rect()));
    } else {
        Theme::paintTile(painter, glyph, glyph_.color);
        IconFont::draw(painter, glyph_.icon, glyph, 20, Theme::white());
    }
    painter.setFont(font);
    painter.setPen(Theme::primary());
    // The title spans the width less 8 on each side and is elided in the middle to fit that width.
    const QRectF titleRect(8, glyph.bottom() + 8, width() - 16, metrics.height());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(title_, Qt::ElideMiddle, int(titleRect.width())));
    if (hasFocus()) AnimatedButton::drawFocusRing(painter, outline);
}

void UsedTile::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click only addressed tiles and skip auto-repeats, so holding the key opens
    // the address once. Every other key, Space included, goes to QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && address_ && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void UsedTile::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Repaints on every focus change, because paintEvent draws the focus ring only while
    // hasFocus() is true.
    update();
}

void UsedTile::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

}  // namespace drovane
