#pragma once
// The look of text fields that sit on a surface their container draws: no frame, the body font and a transparent
// base, like a plain text field.

class QLineEdit;

namespace drovane::PlainField {

// Gives `field` the plain look; its text, placeholder and alignment are left to the caller.
void apply(QLineEdit* field);

}  // namespace drovane::PlainField
