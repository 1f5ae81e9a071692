#pragma once
// The explanatory texts of the settings pages: caption font, secondary colour, wrapped. Main thread only.

#include <QString>

class QLabel;

namespace drovane::SettingsNote {

QLabel* make(const QString& text);
// Gives an existing label (a row's label) the look of a note.
void style(QLabel* label);

}  // namespace drovane::SettingsNote
