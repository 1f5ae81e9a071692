/*
 * Holds the colour as a function, not a value: setStatus calls it for the icon and hands it to the
 * text's theme colouring, and a palette change calls it again for the icon. The glyph is reported
 * back only while the icon is visible.
 */
#include "UI/Settings/StatusLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent), icon_(new Icon(Codicon::info, glyphSize)), text_(new QLabel) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    text_->setFont(Theme::caption());
    text_->setWordWrap(true);
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    icon_->hide();
}

void StatusLine::setStatus(std::optional<Codicon> glyph, const QString& text, std::function<QColor()> color) {
    color_ = std::move(color);
    if (glyph) {
        icon_->setIcon(*glyph);
        icon_->setColor(color_());
    }
    // Without a glyph the icon keeps its last one but is hidden, and glyph() then reports none.
    icon_->setVisible(glyph.has_value());
    text_->setText(text);
    Theme::setTextColor(text_, color_);
}

// Before any setStatus there is no source, and the colour is an invalid QColor.
QColor StatusLine::color() const { return color_ ? color_() : QColor(); }

void StatusLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the icon needs this; the text's colour was handed to the theme in setStatus.
    if (event->type() == QEvent::PaletteChange && color_) icon_->setColor(color_());
}

QString StatusLine::text() const { return text_->text(); }

std::optional<Codicon> StatusLine::glyph() const {
    if (icon_->isHidden()) return std::nullopt;
    return icon_->icon();
}

}  // namespace drovane
