/*
 * Builds a section heading as one horizontal layout: the title label, a stretch, then the
 * accessory if given, which pushes the accessory to the trailing edge. The height is fixed at 12 +
 * 22 + 2 = 36.
 */
#include "UI/Main/MenuHeader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "UI/Theme/Theme.h"

namespace drovane {

MenuHeader::MenuHeader(const QString& title, QWidget* accessory, QWidget* parent)
    : QWidget(parent), accessory_(accessory) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, spaceAbove, 4, spaceBelow);
    title_ = new QLabel(title);
    // Plain text, so characters in a title that look like markup are shown as they are.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::weighted(Theme::caption(), QFont::Medium));
    Theme::setTextColor(title_, &Theme::secondary);
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (accessory_) layout->addWidget(accessory_, 0, Qt::AlignVCenter);
    setFixedHeight(spaceAbove + lineHeight + spaceBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MenuHeader::title() const { return title_->text(); }

}  // namespace drovane
