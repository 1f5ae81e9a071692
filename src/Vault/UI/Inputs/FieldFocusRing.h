#pragma once
// The focus ring of a frameless text field in a form row (a plain field, a path): a caret alone, at the far end of a
// right-aligned field, is easily missed. While the field has the keyboard the ring the buttons show is drawn along
// the inside of its rounded rectangle, by an overlay the mouse goes through; the text keeps clear of it. Main
// thread only.

class QLineEdit;

namespace drovane::FieldFocusRing {

inline constexpr double cornerRadius = 6;
inline constexpr int textInset = 2;  // added to the field's own margin, so its text keeps clear of the ring

// Gives `field` the ring (owned by the field).
void attach(QLineEdit* field);

}  // namespace drovane::FieldFocusRing
