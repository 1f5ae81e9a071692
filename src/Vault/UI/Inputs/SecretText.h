#pragma once
// Emptying a text field that held a secret so that the characters go from memory, not only from the screen. Qt
// frees a replaced string without overwriting it; the field's own copy is the one that lives as long as the field.
// Here the field lets go of its text (and of its undo history) while a copy still shares the text's storage, and
// that copy, left the only owner, is overwritten in place. Copies made elsewhere (a signal's receivers) are their
// owners' to drop. The field's signals are blocked meanwhile: this runs when pages close and widgets go.
// The characters the undo history recorded stay where they were: a SecretField overwrites those as well.

class QLineEdit;

namespace drovane::SecretText {

void wipe(QLineEdit* field);

}  // namespace drovane::SecretText
