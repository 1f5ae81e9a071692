/*
 * Paints each row of the item list and answers its tooltips. layout works out, from the row's
 * rectangle, where a readable item's tile, title, star, subtitle, local-only mark and age go, and
 * whether the title and subtitle are cut. paint draws from that layout and toolTipAt hit-tests the
 * same one, so a tooltip appears over the part it explains. Rows whose model data carries an
 * UnreadableItem use unreadableLayout and paintUnreadable instead, with a warning tile and a line
 * shortened by unreadableLine. The clock is read at every layout and paint, so ages move on as
 * rows repaint, and sizeHint gives every row one height taken from the fonts.
 */
#include "UI/Main/ItemRowDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "Main/ItemListModel.h"
#include "Main/ItemRowText.h"
#include "Main/LocalOnlyMark.h"
#include "Main/UnreadableItemText.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/AnimatedButton.h"
#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/ToolTips.h"

namespace drovane {
namespace {

constexpr int titleStarSpacing = 4;
constexpr int textLineSpacing = 2;
// The least gap between the end of the text and the mark or time to its right; spacing counts
// towards it.
constexpr int leastSpace = 8;
// The corner radius of the selection and hover highlight.
constexpr double highlightRadius = 6;

QFont titleFont() { return Theme::weighted(Theme::body(), QFont::Medium); }

QFont timeFont() { return Theme::caption(); }

const ItemOverview* itemAt(const QModelIndex& index) {
    // Null when the row carries no item, as unreadable rows do, because an invalid variant yields
    // a null pointer.
    return index.data(ItemListModel::itemRole).value<const ItemOverview*>();
}

}  // namespace

ItemRowDelegate::ItemRowDelegate(SyncCoordinator* sync, std::function<Timestamp()> clock, QObject* parent)
    : QStyledItemDelegate(parent), sync_(sync), clock_(std::move(clock)) {}

bool ItemRowDelegate::showsLocalOnlyMark(const ItemOverview& item) const {
    // Without a coordinator no row shows the mark.
    return sync_ && LocalOnlyMark::shown(sync_->config(), sync_->selection(), item);
}

int ItemRowDelegate::rowHeight() {
    // Two text lines with their gap, or the tile where it is taller, plus padding above and below
    // and the gap between rows. The result is static, so every row gets the same height.
    const int text = QFontMetrics(titleFont()).height() + textLineSpacing + QFontMetrics(Theme::caption()).height();
    return std::max(tileSize, text) + 2 * verticalPadding + rowGap;
}

ItemRowDelegate::Layout ItemRowDelegate::layout(const QRect& rect, const ItemOverview& item) const {
    Layout layout;
    // The gap between rows is split with any odd point going below: a rowGap of 5 leaves 2 above
    // and 3 below, matching the highlight's inset.
    const QRect inner = rect.adjusted(horizontalPadding, rowGap / 2, -horizontalPadding, -(rowGap - rowGap / 2));
    const int middle = inner.center().y();
    layout.tile = QRect(inner.left(), middle - tileSize / 2, tileSize, tileSize);

    // One past the last pixel, since QRect::right() is left + width - 1; the parts are laid out
    // leftwards from here.
    int right = inner.right() + 1;
    const QFontMetrics timeMetrics(timeFont());
    const QString age = ItemRowText::age(item.updatedAt, clock_());
    const int timeWidth = int(std::ceil(QFontMetricsF(timeFont()).horizontalAdvance(age)));
    // The age sits flush right, its exact width rounded up, centred on the row's middle.
    layout.time = QRect(right - timeWidth, middle - timeMetrics.height() / 2, timeWidth, timeMetrics.height());
    right = layout.time.left() - spacing;
    // The mark takes room only when shown, between the text and the time.
    if (showsLocalOnlyMark(item)) {
        layout.mark = QRect(right - markSize, middle - markSize / 2, markSize, markSize);
        right = layout.mark->left() - spacing;
    }
    // Tops the gap up to leastSpace. If spacing were 6, 2 more points would go, leaving 8 before
    // the mark or time; a spacing of 8 or more takes nothing.
    right -= std::max(0, leastSpace - spacing);

    const int textLeft = layout.tile.right() + 1 + spacing;
    // A row too narrow for any text gets a width of 0 rather than a negative one.
    const int textWidth = std::max(0, right - textLeft);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics captionMetrics(Theme::caption());
    const bool hasSubtitle = !ItemRowText::subtitle(item).isEmpty();
    // An item without a subtitle centres its title alone on the row.
    const int textHeight = titleMetrics.height() + (hasSubtitle ? textLineSpacing + captionMetrics.height() : 0);
    const int top = middle - textHeight / 2;
    const int starRoom = item.favorite ? titleStarSpacing + starSize : 0;
    // Whole points up from the exact advance, so a title that fits is never elided by a rounding.
    const int titleAdvance =
        int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(QString::fromStdString(item.title))));
    // The title is as wide as its text but no wider than the room left after the star, so the star
    // sits just after the title instead of at the column's end.
    const int titleWidth = std::min(titleAdvance, std::max(0, textWidth - starRoom));
    layout.title = QRect(textLeft, top, titleWidth, titleMetrics.height());
    layout.titleCut = titleWidth < titleAdvance;
    if (item.favorite) {
        layout.star = QRect(layout.title.right() + 1 + titleStarSpacing, layout.title.center().y() - starSize / 2,
                            starSize, starSize);
    }
    // The subtitle takes the whole text width, since no star follows it.
    layout.subtitle =
        hasSubtitle ? QRect(textLeft, layout.title.bottom() + 1 + textLineSpacing, textWidth, captionMetrics.height())
                    : QRect();
    // Measured as a floating advance against the width, just as the title's cut is decided.
    layout.subtitleCut =
        hasSubtitle && QFontMetricsF(Theme::caption()).horizontalAdvance(ItemRowText::subtitle(item)) > textWidth;
    return layout;
}

void ItemRowDelegate::paintHighlight(QPainter* painter, const QStyleOptionViewItem& option) const {
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The highlight leaves rowGap/2 clear above and below, so neighbouring highlights never touch.
    const QRectF highlight = QRectF(option.rect).adjusted(0, rowGap / 2.0, 0, -rowGap / 2.0);
    const QPainterPath highlightShape = Theme::continuousRoundedRect(highlight, highlightRadius);
    // Selection wins over hover; a row that is neither gets no fill.
    if (selected)
        painter->fillPath(highlightShape, Theme::accentSolid().fill);
    else if (hovered)
        painter->fillPath(highlightShape, Theme::hover());
    // The keyboard's row while the list has focus.
    if (option.state & QStyle::State_HasFocus) AnimatedButton::drawFocusRing(*painter, highlightShape);
}

// An unreadable row has no time, mark or star, and always has two lines: the fixed unreadableTitle
// and the problem line.
ItemRowDelegate::Layout ItemRowDelegate::unreadableLayout(const QRect& rect, const UnreadableItem& item) const {
    Layout layout;
    const QRect inner = rect.adjusted(horizontalPadding, rowGap / 2, -horizontalPadding, -(rowGap - rowGap / 2));
    const int middle = inner.center().y();
    layout.tile = QRect(inner.left(), middle - tileSize / 2, tileSize, tileSize);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics captionMetrics(Theme::caption());
    const int left = layout.tile.right() + 1 + spacing;
    // The text runs to the row's inner edge, since nothing sits right of it.
    const int width = std::max(0, inner.right() + 1 - left);
    const int top = middle - (titleMetrics.height() + textLineSpacing + captionMetrics.height()) / 2;
    layout.title = QRect(left, top, width, titleMetrics.height());
    layout.titleCut = titleMetrics.horizontalAdvance(ItemListModel::unreadableTitle) > width;
    layout.subtitle = QRect(left, layout.title.bottom() + 1 + textLineSpacing, width, captionMetrics.height());
    // Called only to set subtitleCut; the line itself is rebuilt when painted.
    unreadableLine(item, captionMetrics, width, &layout.subtitleCut);
    return layout;
}

namespace {

// `lead` and, after it in `width`, `id` in `frame` (its file's folder and extension, or nothing): the identifier whole,
// or cut in its middle, as many characters kept at each end as fit, as many at one end as at the other, at least
// `fewest`; nothing when even that does not fit. Measured as one text, as it is drawn.
QString withIdentifier(const QString& lead, const QString& id, bool framed, const QFontMetrics& metrics, int width,
                       qsizetype fewest) {
    const QString prefix = framed ? QStringLiteral("items/") : QString();
    const QString suffix = framed ? QStringLiteral(".vitem") : QString();
    if (metrics.horizontalAdvance(lead + prefix + id + suffix) <= width) return lead + prefix + id + suffix;
    // Both ends shrink together, one character a step, from half the identifier down to `fewest`,
    // and the first line that fits is returned, so as much of the identifier as the width allows
    // stays.
    for (qsizetype keep = id.size() / 2; keep >= fewest; --keep) {
        const QString line = lead + prefix + id.left(keep) + QChar(0x2026) + id.right(keep) + suffix;
        if (metrics.horizontalAdvance(line) <= width) return line;
    }
    // An empty result tells the caller that even `fewest` characters at each end did not fit.
    return {};
}

}  // namespace

QString ItemRowDelegate::unreadableLine(const UnreadableItem& item, const QFontMetrics& metrics, int width, bool* cut) {
    const QString whole = UnreadableItemText::rowLine(item);
    const bool fits = metrics.horizontalAdvance(whole) <= width;
    // The cut flag only reports whether the whole line fitted; a shortened line below still counts
    // as cut.
    if (cut) *cut = !fits;
    if (fits) return whole;
    // The file's identifier is what tells one row from the next: it keeps both its ends, four characters at least
    // (enough to tell apart any two files a person meets side by side), before the words. Then the file's folder and
    // extension go, which every row shares, and only then do the words give way.
    constexpr qsizetype ends = 4;
    const QString id = QString::fromStdString(item.id.uuidString());
    const QString lead = UnreadableItemText::problem(item.problem) + QStringLiteral(": ");
    // The folder and extension are tried first, and dropped only when the identifier would
    // otherwise shrink below four characters at each end.
    for (const bool framed : {true, false})
        if (QString line = withIdentifier(lead, id, framed, metrics, width, ends); !line.isEmpty()) return line;
    // The shortest identifier the words may sit beside: four characters, an ellipsis, four
    // characters.
    const QString shortest = id.left(ends) + QChar(0x2026) + id.right(ends);
    const QString words = UnreadableItemText::problem(item.problem);
    // The room left for the words shrinks one point at a time until the elided words, the colon
    // and the shortest identifier fit together.
    for (int room = width - metrics.horizontalAdvance(QStringLiteral(": ") + shortest); room > 0; --room) {
        const QString cutWords = metrics.elidedText(words, Qt::ElideRight, room);
        if (cutWords.size() < 4) break;  // an ellipsis and a letter or two tell nothing
        if (metrics.horizontalAdvance(cutWords + QStringLiteral(": ") + shortest) <= width)
            return cutWords + QStringLiteral(": ") + shortest;
    }
    // The last resort is the identifier alone, cut down to one character at each end, or an empty
    // line when even that is too wide.
    return withIdentifier(QString(), id, false, metrics, width, 1);
}

// An item whose file cannot be read: a warning in place of the kind's tile, what it is and why, and no time.
void ItemRowDelegate::paintUnreadable(QPainter* painter, const QStyleOptionViewItem& option,
                                      const UnreadableItem& item) const {
    const bool selected = option.state & QStyle::State_Selected;
    const Theme::SolidFill selection = Theme::accentSolid();
    // The same layout that toolTipAt uses, so a cut line and its tooltip agree.
    const Layout parts = unreadableLayout(option.rect, item);
    Theme::paintTile(*painter, QRectF(parts.tile), Theme::orangeFill());
    // The glyph takes 58 % of the tile's side, as on readable rows.
    IconFont::draw(*painter, Codicon::warning, QRectF(parts.tile), Theme::roundedPoints(tileSize * 0.58), Qt::white);

    painter->setFont(titleFont());
    painter->setPen(selected ? selection.text : Theme::primary());
    painter->drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont()).elidedText(ItemListModel::unreadableTitle, Qt::ElideRight, parts.title.width()));
    painter->setFont(Theme::caption());
    painter->setPen(selected ? selection.secondaryText : Theme::secondary());
    painter->drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                      unreadableLine(item, QFontMetrics(Theme::caption()), parts.subtitle.width()));
}

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ItemOverview* item = itemAt(index);
    const QVariant unreadable = index.data(ItemListModel::unreadableItemRole);
    // A row with neither an item nor an unreadable entry paints nothing, not even a highlight, and
    // never saves the painter.
    if (!item && !unreadable.isValid()) return;
    // Both paths below restore the painter, so fonts, pens and antialiasing do not leak into the
    // next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter, option);
    if (unreadable.isValid()) {
        paintUnreadable(painter, option, unreadable.value<UnreadableItem>());
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const Theme::SolidFill selection = Theme::accentSolid();

    // The layout reads the clock again here, and the age text at the end reads it once more.
    const Layout parts = layout(option.rect, *item);
    Theme::paintTile(*painter, QRectF(parts.tile), Theme::accent(item->type));
    IconFont::draw(*painter, Theme::tileGlyph(item->type), QRectF(parts.tile), Theme::roundedPoints(tileSize * 0.58),
                   Qt::white);

    // Selected rows trade the theme's text colours for those made to read on the accent fill.
    const QColor primary = selected ? selection.text : Theme::primary();
    const QColor secondary = selected ? selection.secondaryText : Theme::secondary();
    const QColor tertiary = selected ? selection.secondaryText : Theme::tertiary();

    painter->setFont(titleFont());
    painter->setPen(primary);
    painter->drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont()).elidedText(QString::fromStdString(item->title), Qt::ElideRight, parts.title.width()));
    if (parts.star)
        IconFont::draw(*painter, Codicon::starFull, QRectF(*parts.star), starSize,
                       selected ? selection.text : Theme::yellow());
    // A null rectangle marks an item without a subtitle.
    if (!parts.subtitle.isNull()) {
        painter->setFont(Theme::caption());
        painter->setPen(secondary);
        painter->drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(Theme::caption())
                              .elidedText(ItemRowText::subtitle(*item), Qt::ElideRight, parts.subtitle.width()));
    }
    if (parts.mark) IconFont::draw(*painter, Codicon::lock, QRectF(*parts.mark), markSize, tertiary);
    painter->setFont(timeFont());
    painter->setPen(tertiary);
    // Drawn flush right inside a rectangle exactly as wide as the text, so it ends at the row's
    // inner edge.
    painter->drawText(parts.time, Qt::AlignRight | Qt::AlignVCenter, ItemRowText::age(item->updatedAt, clock_()));
    painter->restore();
}

// The height is what matters; every row shares it, as the view's uniform sizes expect.
QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {240, rowHeight()}; }

ItemRowDelegate::Tip ItemRowDelegate::toolTipAt(const QRect& rect, const ItemOverview& item, const QPoint& pos) const {
    const Layout parts = layout(rect, item);
    // The mark's hover area reaches 3 points beyond the glyph on each side and is tested first,
    // before the title and subtitle.
    if (parts.mark && parts.mark->adjusted(-3, -3, 3, 3).contains(pos)) return {LocalOnlyMark::toolTip, *parts.mark};
    if (parts.titleCut && parts.title.contains(pos)) return {QString::fromStdString(item.title), parts.title};
    if (parts.subtitleCut && parts.subtitle.contains(pos)) return {ItemRowText::subtitle(item), parts.subtitle};
    return {};
}

ItemRowDelegate::Tip ItemRowDelegate::toolTipAt(const QRect& rect, const UnreadableItem& item,
                                                const QPoint& pos) const {
    const Layout parts = unreadableLayout(rect, item);
    // Only a cut problem line has a tooltip, and it shows the full description rather than the
    // row's words.
    if (parts.subtitleCut && parts.subtitle.contains(pos))
        return {UnreadableItemText::description(item), parts.subtitle};
    return {};
}

bool ItemRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const ItemOverview* item = itemAt(index);
    const QVariant unreadable = index.data(ItemListModel::unreadableItemRole);
    // Only tooltip events over a row with data are handled here; everything else goes to the base
    // delegate.
    if (event->type() == QEvent::ToolTip && (item || unreadable.isValid())) {
        const Tip tip = item ? toolTipAt(option.rect, *item, event->pos())
                             : toolTipAt(option.rect, unreadable.value<UnreadableItem>(), event->pos());
        if (!tip.text.isEmpty())
            QToolTip::showText(event->globalPos(), ToolTips::fitted(tip.text), view, tip.area);
        else
            QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace drovane
