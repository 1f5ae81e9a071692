#include "UI/Theme/SectionLabel.h"

#include <QEvent>

#include "UI/Theme/Theme.h"

namespace drovane {

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    QFont font = Theme::label();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    setTextFormat(Qt::PlainText);
    setSectionText(text);
    applyColour();
}

void SectionLabel::setSectionText(const QString& text) { setText(text.toUpper()); }

void SectionLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) applyColour();
}

void SectionLabel::applyColour() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    setPalette(p);
}

}  // namespace drovane
