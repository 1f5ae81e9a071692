#include "UI/Main/CollapsedMenu.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "Session/VaultSession.h"
#include "UI/Glass/GlassSurface.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Scrollers/ScrollCue.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"

namespace drovane {

CollapsedMenu::CollapsedMenu(VaultSession& session, MainWindowState& state, MenuLookStore& looks,
                             SidebarFooterModel::Services footer, RailItem::LookEditor editLook, QWidget* parent)
    : QWidget(parent), session_(session), state_(state), looks_(looks), editLook_(std::move(editLook)) {
    setObjectName(QStringLiteral("collapsedMenu"));
    setFixedWidth(columnWidth);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes from entry to entry; the area follows the focus
    scroll_->viewport()->setAutoFillBackground(false);
    // Without scroll bars, the rail says so where tiles lie beyond an edge (a short window holds only some of them).
    ScrollCue::attach(
        scroll_,
        [] {
            const QColor material = GlassSurface::materialColor();
            return Theme::mix(Theme::canvas(), QColor(material.red(), material.green(), material.blue()),
                              material.alphaF());
        },
        MenuColumn::cornerRadius);

    footer_ = new SidebarFooter(std::move(footer), true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(footer_);

    connect(&session_, &VaultSession::categoriesChanged, this, &CollapsedMenu::rebuild);
    rebuild();
}

void CollapsedMenu::rebuild() {
    items_.clear();
    rules_.clear();
    rail_ = new QWidget;
    auto* column = new QVBoxLayout(rail_);
    column->setContentsMargins(0, railPadding, 0, railPadding);
    column->setSpacing(itemSpacing);
    for (const CollapsedMenuItems::Slot& slot : CollapsedMenuItems::rail(session_.categories())) {
        if (slot.isRule()) {
            auto* rule = new QWidget;
            auto* inset = new QVBoxLayout(rule);
            inset->setContentsMargins(ruleInset, ruleSpacing, ruleInset, ruleSpacing);
            inset->addWidget(new Divider);
            column->addWidget(rule);
            rules_.push_back(rule);
            continue;
        }
        auto* item = new RailItem(*slot.item, state_, looks_, editLook_);
        column->addWidget(item, 0, Qt::AlignHCenter);
        items_.push_back(item);
    }
    column->addStretch(1);
    // Replacing the widget deletes the previous rail with its items.
    scroll_->setWidget(rail_);
    rail_->setAutoFillBackground(false);  // the scroll area fills its widget; the glass shows through instead
}

}  // namespace drovane
