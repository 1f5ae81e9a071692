#pragma once
// Rebuilding the per-workspace widgets of the workspace views when the session publishes a new list.

#include <QBoxLayout>
#include <QWidget>
#include <vector>

#include "Session/Workspace.h"

namespace drovane::WorkspaceWidgets {

// Takes `widgets` out of `layout` (they go at the next event-loop turn: one of them may be the sender of what
// changed the list) and puts one widget made by `make(workspace)` per workspace in their place, from index 0, in
// the list's order. The new widgets are shown at once, not at the next turn as a layout would show them, so the
// layout's new size holds as soon as this returns.
template <typename Widget, typename Make>
void rebuild(QBoxLayout* layout, std::vector<Widget*>& widgets, const std::vector<Workspace>& workspaces, Make make,
             Qt::Alignment alignment) {
    for (Widget* widget : widgets) {
        layout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    widgets.clear();
    int position = 0;
    for (const Workspace& workspace : workspaces) {
        Widget* widget = make(workspace);
        layout->insertWidget(position++, widget, 0, alignment);
        widget->show();
        widgets.push_back(widget);
    }
    layout->activate();
}

}  // namespace drovane::WorkspaceWidgets
