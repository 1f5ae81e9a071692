#include "UI/Tips/EmptyState.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

EmptyState::EmptyState(Codicon icon, const QString& title, std::optional<QString> message, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(8);
    icon_ = new Icon(icon, 32);
    stack->addWidget(icon_, 0, Qt::AlignHCenter);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::headline());
    title_->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title_, 0, Qt::AlignHCenter);
    if (message) {
        message_ = new QLabel(*message);
        message_->setTextFormat(Qt::PlainText);
        message_->setFont(Theme::caption());
        message_->setAlignment(Qt::AlignHCenter);
        message_->setWordWrap(true);
        stack->addWidget(message_, 0, Qt::AlignHCenter);
    }
    outer->addLayout(stack);
    outer->addStretch(1);
    applyColours();
}

void EmptyState::applyColours() {
    icon_->setColor(Theme::tertiary());
    setTextColour(title_, Theme::secondary());
    if (message_) setTextColour(message_, Theme::tertiary());
}

void EmptyState::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) applyColours();
}

}  // namespace drovane
