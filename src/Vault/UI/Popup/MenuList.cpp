/*
 * Paints and drives a list of MenuItem rows. Rows stack inside the padding, each as tall as its
 * subtitle requires, and rowRect, rowAt, sizeHint and paintEvent all walk that same layout. The
 * highlight is held by item id, not index; each show puts it on the first checked item or else the
 * first item, and the mouse and arrow keys move it, with every change reported to accessibility as
 * focus. Choosing a row by click, Return/Enter or an accessibility press calls onDone before the
 * item's action; Escape calls only onDone.
 */
#include "UI/Popup/MenuList.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuList::MenuList(std::vector<MenuItem> items, bool showsChecks, double minWidth, std::function<void()> onDone,
                   QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      showsChecks_(showsChecks),
      minWidth_(minWidth),
      onDone_(std::move(onDone)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setCursor(Qt::PointingHandCursor);
    AccessibleParts::installFactory();
}

AccessiblePart MenuList::accessiblePart(int index) const {
    // The index must be within the items; it is not checked here.
    const MenuItem& item = items_[size_t(index)];
    AccessiblePart part;
    part.role = QAccessible::MenuItem;
    part.name = item.title;
    part.description = item.subtitle.value_or(QString());
    part.rect = rowRect(index);
    // A checked row is reported as selected, the highlighted one as focused.
    part.selected = item.checked;
    part.focused = highlighted_ == item.id;
    return part;
}

void MenuList::pressAccessiblePart(int index) { choose(items_[size_t(index)]); }

void MenuList::setHighlighted(const UUID& id) {
    // Setting the same id again neither repaints nor sends another focus notice.
    if (highlighted_ == id) return;
    highlighted_ = id;
    update();
    AccessibleParts::notifyFocus(this, indexOf(id));
}

int MenuList::naturalRowWidth(const MenuItem& item) const {
    double text = QFontMetricsF(Theme::body()).horizontalAdvance(item.title);
    if (item.subtitle) text = std::max(text, QFontMetricsF(Theme::caption()).horizontalAdvance(*item.subtitle));
    // Text width is the wider of title and subtitle; the check column is counted whenever checks
    // are shown, even for unchecked rows, and an image counts instead of an icon, as in paintRow.
    double width = rowPadding * 2 + std::ceil(text) + partSpacing + trailingSpace;
    if (showsChecks_) width += checkSize + partSpacing;
    if (item.image) {
        width += imageSize + partSpacing;
    } else if (item.icon) {
        width += glyphSize + partSpacing;
    }
    return static_cast<int>(std::ceil(width));
}

QSize MenuList::sizeHint() const {
    int rows = 0;
    for (const auto& item : items_) rows = std::max(rows, naturalRowWidth(item));
    // The widest row plus the side padding, but never narrower than minWidth.
    const int width = std::max(static_cast<int>(std::ceil(minWidth_)), rows + 2 * padding);
    int height = 2 * padding;
    for (size_t i = 0; i < items_.size(); ++i) {
        height += items_[i].subtitle ? subtitleRowHeight : rowHeight;
        // Spacing only goes between rows: three rows, one with a subtitle, give 2·padding +
        // 2·rowHeight + subtitleRowHeight + 2·rowSpacing.
        if (i > 0) height += rowSpacing;
    }
    return {width, height};
}

QRect MenuList::rowRect(int index) const {
    int y = padding;
    // Sums the heights and spacings of all earlier rows, so this is linear in the index; the index
    // must be valid.
    for (int i = 0; i < index; ++i) y += (items_[i].subtitle ? subtitleRowHeight : rowHeight) + rowSpacing;
    const int height = items_[index].subtitle ? subtitleRowHeight : rowHeight;
    // Every row spans the widget's actual width less padding, not its natural width.
    return {padding, y, width() - 2 * padding, height};
}

int MenuList::rowAt(const QPoint& point) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (rowRect(i).contains(point)) return i;
    }
    // -1 for points in the padding or the gaps between rows.
    return -1;
}

int MenuList::indexOf(const std::optional<UUID>& id) const {
    if (!id) return -1;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (items_[i].id == *id) return i;
    }
    return -1;
}

void MenuList::move(int delta) {
    if (items_.empty()) return;
    const int current = indexOf(highlighted_);
    // Clamped, not wrapped: past the ends the highlight stays on the first or last row, and with
    // no highlight (-1) both Down and Up land on the first row.
    const int next = std::clamp(current + delta, 0, static_cast<int>(items_.size()) - 1);
    setHighlighted(items_[next].id);
}

void MenuList::choose(const MenuItem& item) {
    // onDone closes the popup and may destroy this list (and `item` with it): keep the action alive on the stack.
    const std::function<void()> action = item.action;
    const std::function<void()> done = onDone_;
    if (done) done();
    if (action) action();
}

void MenuList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::PopupFocusReason);
    // Reset on each show so an earlier hover or key position does not carry over.
    highlighted_.reset();
    for (const auto& item : items_) {
        if (item.checked) {
            highlighted_ = item.id;
            break;
        }
    }
    if (!highlighted_ && !items_.empty()) highlighted_ = items_.front().id;
    update();
}

void MenuList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            move(+1);
            break;
        case Qt::Key_Up:
            move(-1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const int index = indexOf(highlighted_);
            // With no highlighted row, Return and Enter do nothing.
            if (index >= 0) choose(items_[index]);
            break;
        }
        case Qt::Key_Escape: {
            // Copied for the same reason as in choose: onDone may destroy this list.
            const std::function<void()> done = onDone_;
            if (done) done();
            break;
        }
        default:
            // Other keys go to the base class without being accepted here.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void MenuList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // Moving over padding or gaps keeps the last highlight.
    if (row >= 0) setHighlighted(items_[row].id);
}

void MenuList::mousePressEvent(QMouseEvent* event) {
    pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
}

void MenuList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // A click needs the left button pressed and released on the same row: pressing row 1 and
    // releasing on row 2 chooses nothing.
    const bool clicked = event->button() == Qt::LeftButton && row >= 0 && row == pressedRow_;
    pressedRow_ = -1;
    if (clicked) choose(items_[row]);
}

void MenuList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        paintRow(painter, items_[i], rowRect(i), highlighted_ == items_[i].id);
    }
}

void MenuList::paintRow(QPainter& painter, const MenuItem& item, const QRect& rect, bool isOn) {
    const Theme::SolidFill chosen = Theme::accentSolid();
    if (isOn) painter.fillPath(Theme::continuousRoundedRect(QRectF(rect), highlightRadius), chosen.fill);
    const QColor foreground = isOn ? chosen.text : Theme::primary();
    double x = rect.left() + rowPadding;
    // Icons, check and text block are centred vertically on this line, half a point below the
    // row's integer centre.
    const double middle = rect.center().y() + 0.5;
    if (showsChecks_) {
        if (item.checked)
            IconFont::draw(painter, Codicon::check, QRectF(x, middle - checkSize / 2.0, checkSize, checkSize),
                           checkSize, foreground);
        // The check column's room is reserved even for unchecked rows, so all titles line up.
        x += checkSize + partSpacing;
    }
    if (item.image) {
        painter.drawPixmap(QRectF(x, middle - imageSize / 2.0, imageSize, imageSize), *item.image,
                           QRectF(item.image->rect()));
        x += imageSize + partSpacing;
    } else if (item.icon) {
        IconFont::draw(painter, *item.icon, QRectF(x, middle - glyphSize / 2.0, glyphSize, glyphSize), glyphSize,
                       foreground);
        x += glyphSize + partSpacing;
    }
    const double textWidth = rect.right() - x - rowPadding;
    const QFontMetricsF titleMetrics(Theme::body());
    painter.setPen(foreground);
    if (!item.subtitle) {
        painter.setFont(Theme::body());
        painter.drawText(QRectF(x, rect.top(), textWidth, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.title);
        return;
    }
    const QFontMetricsF subtitleMetrics(Theme::caption());
    // The subtitle block is title height, a 1-point gap and caption height, centred on the row's
    // middle.
    const double block = titleMetrics.height() + 1 + subtitleMetrics.height();
    const double top = middle - block / 2;
    painter.setFont(Theme::body());
    painter.drawText(QRectF(x, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.title);
    painter.setFont(Theme::caption());
    // The subtitle takes the secondary colour for its state, lighter than the title.
    painter.setPen(isOn ? chosen.secondaryText : Theme::secondary());
    painter.drawText(QRectF(x, top + titleMetrics.height() + 1, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *item.subtitle);
}

}  // namespace drovane
