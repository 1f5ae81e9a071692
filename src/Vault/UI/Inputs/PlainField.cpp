/*
 * Takes the frame off a line edit, gives it the body font and makes its palette's base
 * transparent.
 */
#include "UI/Inputs/PlainField.h"

#include <QLineEdit>

#include "UI/Theme/Theme.h"

namespace drovane::PlainField {

void apply(QLineEdit* field) {
    field->setFrame(false);
    field->setFont(Theme::body());
    // The field's own palette is copied, so only the Base role changes.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

}  // namespace drovane::PlainField
