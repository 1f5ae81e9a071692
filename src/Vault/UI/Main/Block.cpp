/*
 * Frames a content widget as a rounded card, repainting only the card colour where a damaged area
 * stays clear of the rounded corners, and hands the hairline to a BorderOverlay that reads its
 * colour at each paint.
 */
#include "UI/Main/Block.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/BorderOverlay.h"
#include "UI/Theme/Theme.h"

namespace drovane {

Block::Block(QWidget* content, QWidget* parent) : QWidget(parent) {
    // Every pixel is painted (the corners in the backdrop), so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setContent(content);
    new BorderOverlay(
        this, cornerRadius, 1, [] { return Theme::hairline(); }, &Block::backdrop);
}

void Block::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        // Deleted later, since the old content may still be handling an event; a null content
        // leaves an empty card.
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

QColor Block::backdrop() { return Theme::backdrop(); }

void Block::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Damage clear of the rounded outline needs only the card colour, skipping the antialiased
    // path.
    if (Theme::clearOfOutline(event->rect(), QRectF(rect()), cornerRadius, 0)) {
        painter.fillRect(event->rect(), Theme::card());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Otherwise the whole rect gets the backdrop first, so the corners outside the rounded shape
    // match the workspace.
    painter.fillRect(rect(), backdrop());
    painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), cornerRadius), Theme::card());
}

}  // namespace drovane
