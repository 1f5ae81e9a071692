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
    // Labels inside take their parent's foreground role; a button's (ButtonText) would ignore their text colours.
    setForegroundRole(QPalette::WindowText);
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
