/*
 * Sets up the heading's font, plain-text format and a secondary text colour that is re-applied
 * whenever the widget's palette or style changes.
 */
#include "UI/Theme/SectionLabel.h"

#include "UI/Theme/Theme.h"

namespace drovane {

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    QFont font = Theme::label();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    setTextFormat(Qt::PlainText);
    setSectionText(text);
    // Passing the function instead of a colour lets the shade be recomputed after a switch between
    // light and dark.
    Theme::setTextColor(this, &Theme::secondary);
}

// Text given to QLabel::setText directly is not upper-cased.
void SectionLabel::setSectionText(const QString& text) { setText(text.toUpper()); }

}  // namespace drovane
