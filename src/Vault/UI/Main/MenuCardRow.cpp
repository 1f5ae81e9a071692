/*
 * Paints a menu card row by hand rather than with child widgets. The constructor fixes the font,
 * height and accessible text. trailingWidth measures the optional trailing text in the caption
 * font, and shownTitle elides the title to whatever room is left beside the fixed parts. sizeHint
 * adds up the same parts with the whole title. paintEvent draws the hover fill, glyph, title and
 * trailing text, then the focus ring last so it stays on top.
 */
#include "UI/Main/MenuCardRow.h"

#include <QFontMetrics>
#include <QPainter>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The flexible space between the title and the trailing text is at least this wide.
constexpr int minimumGap = 12;

}  // namespace

MenuCardRow::MenuCardRow(Codicon icon, const QString& title, std::optional<QString> trailing, bool enabled,
                         QWidget* parent)
    : AnimatedButton(parent), icon_(icon), trailing_(std::move(trailing)) {
    setText(title);
    setFont(Theme::body());
    setEnabled(enabled);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    if (trailing_) setAccessibleDescription(*trailing_);
}

int MenuCardRow::trailingWidth() const {
    return trailing_ ? QFontMetrics(Theme::caption()).horizontalAdvance(*trailing_) : 0;
}

QString MenuCardRow::shownTitle() const {
    // For example, at width 200 with 40 points of trailing text the title gets 200 - 24 - 18 - 12
    // - 12 - 40 = 94. A row narrower than its fixed parts is clamped to 0 rather than passing a
    // negative width.
    const int available = width() - 2 * inset - glyphColumn - spacing - minimumGap - trailingWidth();
    return QFontMetrics(Theme::body()).elidedText(text(), Qt::ElideRight, std::max(available, 0));
}

QSize MenuCardRow::sizeHint() const {
    const int title = QFontMetrics(Theme::body()).horizontalAdvance(text());
    // This is the same sum as shownTitle but with the unelided title, so at the hinted width the
    // title is shown whole.
    return {2 * inset + glyphColumn + spacing + title + minimumGap + trailingWidth(), rowHeight};
}

void MenuCardRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The opacity covers everything painted after it, the focus ring included.
    if (!isEnabled()) painter.setOpacity(disabledOpacity);

    // A disabled row shows no hover fill even while the pointer is over it.
    const double hover = isEnabled() ? hoverLevel() : 0;
    if (hover > 0)
        painter.fillPath(Theme::continuousRoundedRect(rect(), cornerRadius),
                         Theme::withOpacity(Theme::primary(), hoverOpacity * hover));

    const QRectF content = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    IconFont::draw(painter, icon_, QRectF(content.left(), content.top(), glyphColumn, content.height()), glyphSize,
                   Theme::primary());

    painter.setPen(Theme::primary());
    painter.setFont(Theme::body());
    const double titleLeft = content.left() + glyphColumn + spacing;
    // The title box reaches the content's right edge, and the trailing text is drawn right-aligned
    // in the same area. They do not collide because shownTitle already left trailingWidth plus
    // minimumGap free.
    painter.drawText(QRectF(titleLeft, content.top(), content.right() - titleLeft, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shownTitle());

    if (trailing_) {
        painter.setFont(Theme::caption());
        painter.setPen(Theme::secondary());
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, *trailing_);
    }
    paintFocusRing(painter, Theme::continuousRoundedRect(rect(), cornerRadius));
}

}  // namespace drovane
