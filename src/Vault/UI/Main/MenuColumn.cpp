#include "UI/Main/MenuColumn.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "UI/Glass/GlassSurface.h"

namespace drovane {
namespace {

void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace

MenuColumn::MenuColumn(bool expanded, ContentMaker makeSidebar, ContentMaker makeCollapsed, QWidget* parent)
    : QWidget(parent),
      makeSidebar_(std::move(makeSidebar)),
      makeCollapsed_(std::move(makeCollapsed)),
      expanded_(expanded) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    stack_ = new QWidget;
    auto* stack = new QGridLayout(stack_);
    stack->setContentsMargins(0, 0, 0, 0);
    content_ = make();
    place(content_);
    surface_ = new GlassSurface(cornerRadius, false, stack_);
    layout->addWidget(surface_);
    if (isWindow()) resize(restingWidth(), height());
}

QSize MenuColumn::sizeHint() const { return {restingWidth(), QWidget::sizeHint().height()}; }

// Both contents share the one cell, the arriving one on top; one narrower than the column (the rail while the
// column is wider than it) stands in its middle.
void MenuColumn::place(QWidget* content) {
    const bool fixedWidth = content->maximumWidth() < QWIDGETSIZE_MAX;
    static_cast<QGridLayout*>(stack_->layout())
        ->addWidget(content, 0, 0, fixedWidth ? Qt::AlignHCenter : Qt::Alignment());
    content->raise();
    content->show();
}

QWidget* MenuColumn::make() const {
    const ContentMaker& make = expanded_ ? makeSidebar_ : makeCollapsed_;
    return make ? make() : new QWidget;
}

void MenuColumn::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // A switch while one fades: the one still leaving goes at once, the one that was arriving leaves in its place.
    dropLeaving();
    leaving_ = content_;
    content_ = make();
    place(content_);
    fromWidth_ = width();
    toWidth_ = restingWidth();
    updateGeometry();
    if (isWindow()) resize(restingWidth(), height());
    follow();
}

void MenuColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    follow();
}

void MenuColumn::follow() {
    if (!leaving_) return;
    const double way = toWidth_ - fromWidth_;
    level_ = way == 0 ? 1 : std::clamp((width() - fromWidth_) / way, 0.0, 1.0);
    if (level_ >= 1) return endFade();
    setOpacity(content_, level_);
    setOpacity(leaving_, 1 - level_);
}

void MenuColumn::endFade() {
    level_ = 1;
    content_->setGraphicsEffect(nullptr);
    dropLeaving();
}

// Freed later: it may be the sender of the signal that led here.
void MenuColumn::dropLeaving() {
    if (!leaving_) return;
    stack_->layout()->removeWidget(leaving_);
    leaving_->hide();
    leaving_->deleteLater();
    leaving_ = nullptr;
}

}  // namespace drovane
