#include "UI/Main/MenuColumn.h"

#include <QVBoxLayout>

#include "UI/Glass/GlassSurface.h"

namespace drovane {

MenuColumn::MenuColumn(bool expanded, ContentMaker makeSidebar, ContentMaker makeCollapsed, QWidget* parent)
    : QWidget(parent),
      makeSidebar_(std::move(makeSidebar)),
      makeCollapsed_(std::move(makeCollapsed)),
      expanded_(expanded) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    rebuild();
}

void MenuColumn::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    rebuild();
}

void MenuColumn::rebuild() {
    const ContentMaker& make = expanded_ ? makeSidebar_ : makeCollapsed_;
    content_ = make ? make() : new QWidget;
    auto* surface = new GlassSurface(cornerRadius, false, content_);
    if (surface_) {
        layout()->replaceWidget(surface_, surface);
        surface_->hide();
        surface_->deleteLater();
    } else {
        layout()->addWidget(surface);
    }
    surface_ = surface;
    setFixedWidth(expanded_ ? expandedWidth : collapsedWidth);
}

}  // namespace drovane
