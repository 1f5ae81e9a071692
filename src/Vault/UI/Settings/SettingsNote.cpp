/*
 * Gives settings notes one look (caption font, word wrap, secondary colour); make builds a label
 * and styles it through style.
 */
#include "UI/Settings/SettingsNote.h"

#include <QLabel>

#include "UI/Theme/Theme.h"

namespace drovane::SettingsNote {

QLabel* make(const QString& text) {
    auto* label = new QLabel(text);
    // The label has no parent until the caller places it.
    style(label);
    return label;
}

void style(QLabel* label) {
    label->setFont(Theme::caption());
    label->setWordWrap(true);
    Theme::setTextColor(label, &Theme::secondary);
}

}  // namespace drovane::SettingsNote
