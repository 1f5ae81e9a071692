/*
 * Keeps the whole path in path_ and rebuilds the shown text from it on each focus change and
 * resize. The text is middle-elided at rest and whole while the field has focus. setPath also asks
 * the layout to recompute the size hint, which measures the whole path.
 */
#include "UI/Settings/PathField.h"

#include <QFontDatabase>

#include "UI/Inputs/FieldFocusRing.h"
#include "UI/Theme/Theme.h"

namespace drovane {

PathField::PathField(QWidget* parent) : QLineEdit(parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    setFont(font);
    setReadOnly(true);
    setFrame(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    Theme::setColor(this, QPalette::Text, &Theme::secondary);
    FieldFocusRing::attach(this);
}

void PathField::setPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    updateGeometry();
    showPath();
}

QSize PathField::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    // Example: the whole path's advance, plus twice the left text margin, plus 12 pixels of room.
    return {fontMetrics().horizontalAdvance(path_) + 2 * textMargins().left() + 12, base.height()};
}

QSize PathField::minimumSizeHint() const { return {80, QLineEdit::minimumSizeHint().height()}; }

void PathField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    showPath();
}

void PathField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    showPath();
}

void PathField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    showPath();
}

void PathField::showPath() {
    if (hasFocus()) {
        // Sets the text only when it differs, since setText resets QLineEdit's cursor and
        // selection.
        if (text() != path_) setText(path_);
        return;
    }
    // The room left after the margins and 4 pixels; it is clamped to zero, so a very narrow field
    // still gets an elided text rather than a negative width.
    const int room = contentsRect().width() - 2 * textMargins().left() - 4;
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(room, 0)));
    // The cursor goes to 0 so the start of the elided path shows, not its end.
    setCursorPosition(0);
}

}  // namespace drovane
