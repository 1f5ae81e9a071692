#include "UI/Main/CardButton.h"

#include <QVBoxLayout>

#include "UI/Theme/Card.h"

namespace drovane {

CardButton::CardButton(double padding, std::optional<QColor> accent, QWidget* content, const QString& help,
                       QWidget* parent)
    : QAbstractButton(parent), card_(new Card(padding, accent, true, content, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    // Labels inside draw with the text role that goes with the background role they inherit: a button's (Button,
    // hence ButtonText) would ignore the WindowText colours they are given.
    setBackgroundRole(QPalette::Window);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (!help.isEmpty()) {
        setToolTip(help);
        setAccessibleDescription(help);
    }
}

QSize CardButton::sizeHint() const { return layout()->sizeHint(); }
QSize CardButton::minimumSizeHint() const { return layout()->minimumSize(); }

// The card paints everything.
void CardButton::paintEvent(QPaintEvent*) {}

}  // namespace drovane
