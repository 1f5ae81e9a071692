#pragma once
// The leading part of both quick-access faces: a 16-point glyph in the secondary colour, then a plain text field in
// the system font at `fontSize` that takes the rest of the row.

#include "UI/Icons/Codicon.h"

class QHBoxLayout;
class QLineEdit;

namespace drovane::FaceField {

// Adds the glyph and the field to `row`; returns the field.
QLineEdit* add(QHBoxLayout* row, Codicon glyph, int fontSize);

}  // namespace drovane::FaceField
