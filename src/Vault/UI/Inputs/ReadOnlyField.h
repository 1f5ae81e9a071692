#pragma once
// A text field paused while what it holds is being used (a password being checked): read-only, it keeps the
// keyboard but takes no typing and shows no caret, and its text is drawn in the tertiary colour of the appearance at
// hand (following a switch between light and dark), so a person sees that it does not take input now. Main thread
// only.

class QLineEdit;

namespace drovane::ReadOnlyField {

// Makes `field` read-only with the faded text, or editable again with its own text colour.
void set(QLineEdit* field, bool readOnly);

}  // namespace drovane::ReadOnlyField
