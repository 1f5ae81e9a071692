#pragma once
// A text field paused while what it holds is being used (a password being checked): read-only, it keeps the
// keyboard but takes no typing and shows no caret, and its text is drawn in the tertiary colour of the appearance at
// hand (following a switch between light and dark), so a person sees that it does not take input now. What is typed
// during the pause joins nothing, whenever it arrives: a key pressed between the input that started the pause and
// its end is dropped also when it reaches the field later (a busy program, or a screen reader's bridge that hands
// keys back after a round trip), judged by when it was pressed (KeyPressTimes). Escape and Tab are not typing and
// pass. Main thread only.

class QLineEdit;

namespace drovane::ReadOnlyField {

// Makes `field` read-only with the faded text, or editable again with its own text colour.
void set(QLineEdit* field, bool readOnly);

}  // namespace drovane::ReadOnlyField
