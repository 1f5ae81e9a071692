/*
 * Lays out items in lines in two passes. lineStarts decides where each line begins from the items'
 * natural widths, clipped to the line, and arrange walks the same items again, placing them when
 * asked and returning the total height. heightForWidth runs arrange without placing and
 * setGeometry runs it with placing, so the measured height and the placed height come from the
 * same steps. Empty items are skipped throughout. The layout deletes the items it still holds when
 * destroyed, while takeAt hands the removed item back to the caller.
 */
#include "UI/Theme/FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace drovane {

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    // Invalidating makes the layout's sizes be recomputed now that the item is gone.
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    int height = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) height = std::max(height, item->minimumSize().height());
    // The minimum width is only the margins, so the layout never forces its container wider; the
    // height is the tallest shown item's minimum.
    return {margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::setLastItemNeverAlone(bool neverAlone) {
    lastItemNeverAlone_ = neverAlone;
    invalidate();
}

std::vector<bool> FlowLayout::lineStarts(const std::vector<QLayoutItem*>& shown, int lineWidth) const {
    std::vector<bool> starts(shown.size(), false);
    std::vector<int> widths;
    int x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        widths.push_back(std::min(shown[i]->sizeHint().width(), lineWidth));
        // An item starts a line only when the line already holds something and the item would
        // overflow it. Example: lineWidth 100, spacing 10 and widths 40, 40, 30: x goes to 40,
        // then 90, and 90+10+30 > 100 starts a new line with x at 30.
        starts[i] = x > 0 && x + spacing_ + widths[i] > lineWidth;
        x = (x > 0 && !starts[i] ? x + spacing_ : 0) + widths[i];
    }
    const size_t n = shown.size();
    // The last item alone on its line, after a line of two or more that the one before it could leave.
    if (lastItemNeverAlone_ && n >= 3 && starts[n - 1] && !starts[n - 2] &&
        widths[n - 2] + spacing_ + widths[n - 1] <= lineWidth) {
        starts[n - 1] = false;
        starts[n - 2] = true;
    }
    return starts;
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // At least 1, so a zero or negative width still gives every item a width to be placed at.
    const int lineWidth = std::max(1, area.width());
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    const std::vector<bool> starts = lineStarts(shown, lineWidth);
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        QLayoutItem* item = shown[i];
        const int width = std::min(item->sizeHint().width(), lineWidth);
        if (starts[i]) {
            y += lineHeight + lineSpacing_;
            x = 0;
            lineHeight = 0;
        } else if (x > 0) {
            x += spacing_;
        }
        // An item whose height depends on its width, such as wrapping text, gets the height it
        // needs at its possibly clipped width.
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        if (place) item->setGeometry(QRect(area.x() + x, area.y() + y, width, height));
        x += width;
        lineHeight = std::max(lineHeight, height);
    }
    const QMargins margins = contentsMargins();
    // y is the top of the last line, so that line's height is added; with no shown items only the
    // margins remain.
    return y + lineHeight + margins.top() + margins.bottom();
}

}  // namespace drovane
