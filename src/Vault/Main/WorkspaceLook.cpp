#include "Main/WorkspaceLook.h"

#include <algorithm>

namespace drovane::WorkspaceLook {

QString iconName(const Workspace& workspace) {
    return workspace.iconName ? QString::fromStdString(*workspace.iconName) : defaultIconName;
}

QString colorName(const Workspace& workspace) {
    return workspace.colorName ? QString::fromStdString(*workspace.colorName) : defaultColorName;
}

bool isActive(const Workspace& workspace, const UUID& activeWorkspaceID) { return workspace.id == activeWorkspaceID; }

double railOpacity(double activeLevel, double hoverLevel) {
    constexpr double resting = 0.62;
    const double lit = std::clamp(std::max(activeLevel, hoverLevel), 0.0, 1.0);
    return resting + (1 - resting) * lit;
}

double stripOpacity(bool active) { return active ? 1.0 : 0.7; }

bool canRemove(size_t workspaceCount) { return workspaceCount >= 2; }

}  // namespace drovane::WorkspaceLook
