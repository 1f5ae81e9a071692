#pragma once
// What the "New workspace" and "Edit workspace" cards open with: their texts and the initial name and look. The
// rail, the lock screen's strip and the settings' manager all open the same two cards. Pure.

#include <QString>
#include <QStringList>
#include <cstddef>

#include "Session/Workspace.h"

namespace drovane {

struct WorkspaceCardContent {
    QString title;
    QString confirmTitle;
    QString namePlaceholder;
    QString name;
    QString iconName;
    QString colorName;

    bool operator==(const WorkspaceCardContent&) const = default;

    // A new workspace: an empty name, the "briefcase" icon and the palette colour after the existing workspaces
    // (entry `workspaceCount` modulo the palette's length), so each new one stands out from the last. `paletteNames`
    // is the design system's palette in order; an empty palette gives the default colour.
    static WorkspaceCardContent forNew(size_t workspaceCount, const QStringList& paletteNames);
    // An existing workspace: its name and its look (WorkspaceLook's defaults where it has none).
    static WorkspaceCardContent forEdit(const Workspace& workspace);
};

}  // namespace drovane
