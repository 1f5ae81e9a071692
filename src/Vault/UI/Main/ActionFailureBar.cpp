/*
 * Mirrors ActionFailures on screen: each messageChanged reruns follow, which sets the text and
 * visibility and places the bar, and a resize of the parent, seen through an event filter, places
 * it again. The dismiss button calls ActionFailures::dismiss directly, so the bar hides only when
 * the model reports the message gone.
 */
#include "UI/Main/ActionFailureBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "Main/ActionFailures.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {

ActionFailureBar::ActionFailureBar(ActionFailures& failures, QWidget* parent)
    : QWidget(parent),
      failures_(failures),
      text_(new QLabel(this)),
      dismiss_(new IconButton(Codicon::close, QStringLiteral("Dismiss"), PillKind::ghost, 24, this)) {
    setObjectName(QStringLiteral("actionFailureBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    layout->setSpacing(8);
    auto* glyph = new Icon(Codicon::error, 14, this);
    glyph->setColor(&Theme::red);
    layout->addWidget(glyph, 0, Qt::AlignTop);
    text_->setFont(Theme::body());
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::setTextColor(text_, &Theme::primary);
    layout->addWidget(text_, 1);
    layout->addWidget(dismiss_, 0, Qt::AlignTop);
    connect(dismiss_, &IconButton::clicked, &failures_, &ActionFailures::dismiss);
    connect(&failures_, &ActionFailures::messageChanged, this, &ActionFailureBar::follow);
    // `parent` is dereferenced here and in placeAtFoot, so it must not be null.
    parent->installEventFilter(this);
    // Called once now so a message that already exists shows at once.
    follow();
}

void ActionFailureBar::follow() {
    text_->setText(failures_.message().value_or(QString()));
    // Visibility is set before placing, because placeAtFoot does nothing while the bar is hidden.
    setVisible(failures_.message().has_value());
    placeAtFoot();
}

bool ActionFailureBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) placeAtFoot();
    // The resize is only watched, never swallowed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void ActionFailureBar::placeAtFoot() {
    if (isHidden()) return;
    const QWidget* window = parentWidget();
    // The label wraps, so the height comes from the window width: a long message at a narrow width
    // gets two lines and a taller bar.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(window->width())
                                                     : layout()->totalSizeHint().height();
    setGeometry(0, window->height() - height, window->width(), height);
    // Raised so widgets laid out above the foot never cover the bar.
    raise();
}

QColor ActionFailureBar::fill() { return Theme::mix(Theme::canvas(), Theme::red(), 0.12); }

void ActionFailureBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill());
    // A 1-point top line in red at 0.4 opacity sets the bar off from the content above.
    painter.fillRect(QRect(0, 0, width(), 1), Theme::withOpacity(Theme::red(), 0.4));
}

}  // namespace drovane
