/*
 * Builds the bubble content as a row of an info glyph column and a word-wrapped label, fixing the
 * card's width and height once at construction from the measured wrap of the text; a left-button
 * release inside the card calls onDone.
 */
#include "UI/Popup/InfoCard.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {

InfoCard::InfoCard(const QString& text, double width, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), width_(static_cast<int>(std::lround(width))), onDone_(std::move(onDone)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* glyphColumn = new QVBoxLayout;
    // The 1-point top margin with the stretch below keeps the glyph at the top beside the first
    // line of text.
    glyphColumn->setContentsMargins(0, 1, 0, 0);
    auto* glyph = new Icon(Codicon::info, 14);
    glyph->setColor(&Theme::accentColor);
    glyphColumn->addWidget(glyph);
    glyphColumn->addStretch();
    layout->addLayout(glyphColumn);

    label_ = new QLabel(text);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(Theme::body());
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label gets what is left after both paddings, the glyph and the spacing: a 300-point card
    // gives 300 − 24 − 14 − 8 = 254.
    label_->setFixedWidth(width_ - 2 * padding - 14 - 8);
    layout->addWidget(label_, 1, Qt::AlignTop);
    setFixedWidth(width_);
    // sizeHint measures the wrap at the label's width, so this must come after the label's width
    // is fixed.
    setFixedHeight(sizeHint().height());
    setCursor(Qt::PointingHandCursor);
}

QString InfoCard::text() const { return label_->text(); }

QSize InfoCard::sizeHint() const {
    const QRect text =
        QFontMetrics(label_->font())
            .boundingRect(QRect(0, 0, label_->width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, label_->text());
    // At least 15 points of text height, the glyph's 14 plus its 1-point margin: an empty text
    // gives 24 + 15 = 39.
    return {width_, 2 * padding + std::max(text.height(), 15)};
}

void InfoCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card, after a press that moved off it, does not count as a click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Copied first so the call does not run out of a member the callback could destroy together
    // with the card.
    const std::function<void()> done = onDone_;
    if (done) done();
}

}  // namespace drovane
