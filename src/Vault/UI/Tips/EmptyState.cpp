#include "UI/Tips/EmptyState.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

QLabel* centredText(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wrapped within the whole width the state is given, and as tall as the wrapped text needs. Not Fixed: a fixed
    // label's greatest height is its plain size hint, the lines of a guessed width, which cuts a line away wherever
    // the real width wraps the text into more of them.
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

}  // namespace

EmptyState::EmptyState(Codicon icon, const QString& title, std::optional<QString> message, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 0);  // wrapped lines keep clear of the card's edges
    outer->setSpacing(8);
    outer->addStretch(1);
    icon_ = new Icon(icon, 32);
    outer->addWidget(icon_, 0, Qt::AlignHCenter);
    title_ = centredText(title, Theme::headline());
    outer->addWidget(title_);
    if (message) {
        message_ = centredText(*message, Theme::caption());
        outer->addWidget(message_);
    }
    outer->addStretch(1);
    applyColours();
}

void EmptyState::addAction(QWidget* action) {
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->insertWidget(outer->count() - 1, action, 0, Qt::AlignHCenter);  // before the closing stretch
}

void EmptyState::applyColours() {
    icon_->setColor(&Theme::tertiary);
    Theme::setTextColor(title_, &Theme::secondary);
    // The message is small text: the tertiary colour leaves it too faint to read on a dark window.
    if (message_) Theme::setTextColor(message_, &Theme::secondary);
}

}  // namespace drovane
