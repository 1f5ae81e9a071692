/*
 * Wraps a picker offering every icon name in eight columns inside fixed 16-point margins; 300 − 32
 * leaves 268 points, enough for the 266-point grid.
 */
#include "UI/Look/StylePickerCard.h"

#include <QVBoxLayout>

#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/StylePicker.h"

namespace drovane {

StylePickerCard::StylePickerCard(const QString& iconName, const QString& colorName, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The picker is made without a parent; adding it to the layout makes the card its parent.
    picker_ = new StylePicker(iconName, colorName, 8, CategoryStyle::allIconNames());
    layout->addWidget(picker_);
    setFixedWidth(width);
}

}  // namespace drovane
