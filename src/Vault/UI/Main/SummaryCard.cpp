/*
 * Builds the card as a body widget holding one column: a heading row (icon, then title), the large
 * value, the wrapping caption, a stretch, and the footer when one is given. The body then goes
 * into a CardButton when there is an action, or into a plain Card when there is none. The
 * accessors read their text back from the labels the card keeps. setNotice makes its label on the
 * first call, placed just after the caption, and later calls only change its text.
 */
#include "UI/Main/SummaryCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Icons/Icon.h"
#include "UI/Main/CardButton.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane {

SummaryCard::SummaryCard(const QString& title, Codicon icon, const QColor& color, const QString& value,
                         const QString& caption, const std::optional<QString>& footer, std::function<void()> action,
                         QWidget* parent)
    : QWidget(parent), title_(title), color_(color) {
    auto* body = new QWidget;
    // The minimum holds for the body inside the padding that the Card or CardButton adds around
    // it.
    body->setMinimumHeight(minimumContentHeight);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* glyph = new Icon(icon, 13);
    glyph->setColor(color);
    auto* titleLabel = new QLabel(title);
    titleLabel->setFont(Theme::headline());
    // The card's colour as text: a tint of it that reads on the card.
    Theme::setTextColor(titleLabel, [color] { return Theme::textTint(color); });
    heading->addWidget(glyph);
    heading->addWidget(titleLabel, 1);
    column->addLayout(heading);

    value_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
    value_->setFont(Theme::hero());
    value_->setShrinkLimit(0.8);
    value_->setColor(&Theme::primary);
    value_->setText(value);
    column->addWidget(value_);

    // Two lines at most, the second ending in an ellipsis where the text goes on (and the whole of it in the tooltip):
    // never a line cut through.
    caption_ = new WrappingLabel;
    caption_->setLineLimit(2);
    caption_->setText(caption);
    caption_->setFont(Theme::caption());
    Theme::setTextColor(caption_, &Theme::secondary);
    column->addWidget(caption_);
    // When the body is taller than its content (it is never under 116 points), the spare height
    // goes here, so the footer stays at the bottom.
    column->addStretch(1);

    if (footer) {
        footer_ = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
        footer_->setFont(Theme::caption());
        footer_->setColor(&Theme::tertiary);
        footer_->setText(*footer);
        column->addWidget(footer_);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (action) {
        // The body goes into the button with the card's padding and colour; without an action
        // button_ stays null, which is what button() reports.
        button_ = new CardButton(padding, color, body);
        button_->setAccessibleName(title);
        // The action is moved into the slot and runs once per click.
        connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        layout->addWidget(button_);
    } else {
        layout->addWidget(new Card(padding, color, false, body));
    }
    // Fixed vertically, so the card is always as tall as its size hint, which grows with caption
    // lines or a notice.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString SummaryCard::value() const { return value_->text(); }
QString SummaryCard::caption() const { return caption_->text(); }
void SummaryCard::setCaptionLines(int lines) { caption_->setLineLimit(lines); }

void SummaryCard::setNotice(const QString& text) {
    if (!notice_) {
        notice_ = new WrappingLabel;
        notice_->setFont(Theme::caption());
        Theme::setTextColor(notice_, &Theme::primary);
        // The caption's parent is the body, whose layout is the column made in the constructor.
        // The column holds the heading row at 0, the value at 1 and the caption at 2, so the
        // notice goes in at 3, ahead of the stretch and any footer.
        auto* column = static_cast<QVBoxLayout*>(caption_->parentWidget()->layout());
        column->insertWidget(column->indexOf(caption_) + 1, notice_);
    }
    notice_->setText(text);
}
std::optional<QString> SummaryCard::footer() const {
    // footer_ is made only when the constructor received a footer, so a card built without one
    // always reports none.
    return footer_ ? std::optional<QString>(footer_->text()) : std::nullopt;
}

}  // namespace drovane
