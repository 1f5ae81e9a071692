/*
 * Paints, hit-tests and exposes to assistive technology the same two sections, swatches on top and
 * icon cells below, all from one geometry in swatchRect and cellRect. Clicks and accessible
 * presses both go through setColorName and setIconName, which store the name, repaint, tell
 * assistive technology which parts lost and gained the check, and emit the change signal. The
 * current selection is never stored as an index; it is looked up from the names each time, so an
 * unknown name simply selects nothing.
 */
#include "UI/Look/StylePicker.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/StaticGlyph.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/ToolTips.h"

namespace drovane {

StylePicker::StylePicker(const QString& iconName, const QString& colorName, int columns, QStringList names,
                         QWidget* parent)
    : QWidget(parent),
      iconName_(iconName),
      colorName_(colorName),
      columns_(std::max(columns, 1)),
      names_(std::move(names)) {
    // Tracking lets mouseMoveEvent switch the cursor without a button held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AccessibleParts::installFactory();
}

int StylePicker::accessiblePartCount() const {
    return static_cast<int>(CategoryStyle::palette().size() + size_t(names_.size()));
}

// Part indices run through the swatches first: with eight palette entries, part 10 is cell 2.
AccessiblePart StylePicker::accessiblePart(int index) const {
    const int swatches = static_cast<int>(CategoryStyle::palette().size());
    AccessiblePart part;
    part.role = QAccessible::RadioButton;
    part.checkable = true;
    if (index < swatches) {
        part.name = CategoryStyle::palette()[size_t(index)].name;
        // The part's rect includes the ring margin, matching the area swatchAt accepts.
        part.rect = swatchRect(index).adjusted(-ringInset, -ringInset, ringInset, ringInset).toAlignedRect();
        part.checked = index == selectedSwatch();
    } else {
        part.name = names_[index - swatches];
        part.rect = cellRect(index - swatches).toAlignedRect();
        part.checked = index - swatches == selectedCell();
    }
    part.selected = part.checked;
    return part;
}

void StylePicker::pressAccessiblePart(int index) {
    const int swatches = static_cast<int>(CategoryStyle::palette().size());
    if (index < swatches) {
        setColorName(CategoryStyle::palette()[size_t(index)].name);
    } else {
        setIconName(names_[index - swatches]);
    }
}

void StylePicker::setIconName(const QString& name) {
    // The same name changes nothing and emits nothing.
    if (name == iconName_) return;
    const int swatches = static_cast<int>(CategoryStyle::palette().size());
    const int before = selectedCell();
    iconName_ = name;
    update();
    // The old cell is read before the name changes; cell indices become part indices by adding the
    // swatch count, and -1 stays -1 so notifyChecked skips it.
    notifyChecked(before < 0 ? -1 : swatches + before, selectedCell() < 0 ? -1 : swatches + selectedCell());
    emit iconNameChanged(name);
}

void StylePicker::setColorName(const QString& name) {
    if (name == colorName_) return;
    const int before = selectedSwatch();
    colorName_ = name;
    update();
    notifyChecked(before, selectedSwatch());
    emit colorNameChanged(name);
}

void StylePicker::notifyChecked(int before, int after) {
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    for (int part : {before, after}) {
        if (part >= 0) AccessibleParts::notifyStateChanged(this, part, changed);
    }
}

// With eight columns: 8 × 28 + 7 × 6 = 266 points.
int StylePicker::gridWidth() const { return columns_ * cellWidth + (columns_ - 1) * columnSpacing; }

QSize StylePicker::sizeHint() const {
    // Rows round up; with no names the grid adds nothing and the height is 20 + 6 + 12 = 38.
    const int rows = (static_cast<int>(names_.size()) + columns_ - 1) / columns_;
    const int grid = rows > 0 ? rows * cellHeight + (rows - 1) * rowSpacing : 0;
    return {std::max(gridWidth(), 8 * (swatchSize + 2 * ringInset)),
            swatchSize + 2 * ringInset + sectionSpacing + grid};
}

QRectF StylePicker::swatchRect(int index) const {
    // Spread evenly: the first swatch's ring at the leading edge, the last one's at the trailing edge.
    const double usable = width() - 2 * ringInset - swatchSize;
    // At a width of 268 with eight swatches, usable is 242 and the step 242 / 7 ≈ 34.6, so the
    // last swatch starts at 245 and its ring ends at 268.
    const double step = usable / (static_cast<double>(CategoryStyle::palette().size()) - 1);
    return {ringInset + step * index, double(ringInset), double(swatchSize), double(swatchSize)};
}

QRectF StylePicker::cellRect(int index) const {
    const int row = index / columns_, column = index % columns_;
    // The grid starts at x 0 below the ringed swatch row, at y 38; with eight columns cell 9 lies
    // at (34, 70).
    const double top = swatchSize + 2 * ringInset + sectionSpacing;
    return {double(column * (cellWidth + columnSpacing)), top + row * (cellHeight + rowSpacing), double(cellWidth),
            double(cellHeight)};
}

int StylePicker::selectedSwatch() const {
    const auto& palette = CategoryStyle::palette();
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i].name == colorName_) return static_cast<int>(i);
    }
    return -1;
}

int StylePicker::selectedCell() const { return static_cast<int>(names_.indexOf(iconName_)); }

int StylePicker::swatchAt(const QPointF& point) const {
    for (int i = 0; i < static_cast<int>(CategoryStyle::palette().size()); ++i) {
        // The hit area includes the ring margin; swatches are tested before cells, and the first
        // match wins.
        if (swatchRect(i).adjusted(-ringInset, -ringInset, ringInset, ringInset).contains(point)) return i;
    }
    return -1;
}

int StylePicker::cellAt(const QPointF& point) const {
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
        if (cellRect(i).contains(point)) return i;
    }
    return -1;
}

void StylePicker::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    setCursor(swatchAt(point) >= 0 || cellAt(point) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StylePicker::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release picks; presses do nothing.
    if (event->button() != Qt::LeftButton) return;
    const QPointF point = event->position();
    if (const int swatch = swatchAt(point); swatch >= 0) {
        setColorName(CategoryStyle::palette()[size_t(swatch)].name);
    } else if (const int cell = cellAt(point); cell >= 0) {
        setIconName(names_[cell]);
    }
}

bool StylePicker::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int swatch = swatchAt(help->pos());
        // Cells get no tool tip; outside a swatch any showing tip is hidden and the event still
        // counts as handled.
        if (swatch < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The palette name with its first letter in upper case.
        const QString name = CategoryStyle::palette()[size_t(swatch)].name;
        QToolTip::showText(help->globalPos(), ToolTips::fitted(name.left(1).toUpper() + name.mid(1)), this);
        return true;
    }
    return QWidget::event(event);
}

void StylePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto& palette = CategoryStyle::palette();
    const int ringed = selectedSwatch();
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const QRectF swatch = swatchRect(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette[size_t(i)].color);
        painter.drawEllipse(swatch);
        if (i == ringed) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Theme::withOpacity(Theme::primary(), 0.85), 2));
            // Drawn 2 points beyond the swatch with a 2-point pen, the ring covers 1 to 3 points
            // outside it: a 1-point gap from the colour, and its outer edge on the hit area.
            painter.drawEllipse(swatch.adjusted(-ringInset + 1, -ringInset + 1, ringInset - 1, ringInset - 1));
        }
    }
    const int highlighted = selectedCell();
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
        const QRectF cell = cellRect(i);
        const QColor colour = i == highlighted ? Theme::accentColor() : Theme::primary();
        painter.fillPath(Theme::continuousRoundedRect(cell, 6),
                         Theme::withOpacity(colour, i == highlighted ? 0.16 : 0.05));
        // Brand glyphs draw larger, 19 points against 14 for plain icons.
        const double size = CategoryStyle::brandGlyph(names_[i]) ? 19 : 14;
        StaticGlyph::paint(painter, names_[i], cell, size, colour);
    }
}

}  // namespace drovane
