/*
 * Adds the leading glyph and a plain line edit that takes the row's spare width; the caller wires
 * up the returned field.
 */
#include "UI/QuickAccess/FaceField.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "UI/Icons/Icon.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Theme/Theme.h"

namespace drovane::FaceField {

QLineEdit* add(QHBoxLayout* row, Codicon glyph, int fontSize) {
    auto* icon = new Icon(glyph, 16);
    icon->setColor(&Theme::secondary);
    row->addWidget(icon);
    auto* field = new QLineEdit;
    PlainField::apply(field);
    QFont font = Theme::body();
    font.setPixelSize(fontSize);
    field->setFont(font);
    row->addWidget(field, 1);
    return field;
}

}  // namespace drovane::FaceField
