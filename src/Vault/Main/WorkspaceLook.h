#pragma once
// How the workspace views (the rail, the lock screen's strip, the settings' manager) draw a workspace: its look,
// with the stand-ins for a workspace that was never given one, whether it is the active one, and the opacity of its
// tile. Pure functions.

#include <QString>
#include <cstddef>

#include "Session/Workspace.h"
#include "UUID.h"

namespace drovane::WorkspaceLook {

inline const QString defaultIconName = QStringLiteral("layers");
inline const QString defaultColorName = QStringLiteral("blue");

// The workspace's own icon and colour names, else the defaults above.
QString iconName(const Workspace& workspace);
QString colorName(const Workspace& workspace);

bool isActive(const Workspace& workspace, const UUID& activeWorkspaceID);

// A rail tile: fully opaque when active or under the pointer, else 0.62. `activeLevel` and `hoverLevel` run from 0
// to 1 (between while animating), so the tile fades as its state changes.
double railOpacity(double activeLevel, double hoverLevel);
// A strip tile with its name: 1 when active, else 0.7.
double stripOpacity(bool active);

// A workspace may be removed only while another remains.
bool canRemove(size_t workspaceCount);

}  // namespace drovane::WorkspaceLook
