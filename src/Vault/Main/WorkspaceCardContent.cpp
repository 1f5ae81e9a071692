#include "Main/WorkspaceCardContent.h"

#include "Main/WorkspaceLook.h"

namespace drovane {

WorkspaceCardContent WorkspaceCardContent::forNew(size_t workspaceCount, const QStringList& paletteNames) {
    const QString color = paletteNames.isEmpty()
                              ? WorkspaceLook::defaultColorName
                              : paletteNames[qsizetype(workspaceCount % size_t(paletteNames.size()))];
    return {QStringLiteral("New workspace"),
            QStringLiteral("Create"),
            QStringLiteral("Work, Home, Client\u2026"),
            QString(),
            QStringLiteral("briefcase"),
            color};
}

WorkspaceCardContent WorkspaceCardContent::forEdit(const Workspace& workspace) {
    return {QStringLiteral("Edit workspace"),
            QStringLiteral("Save"),
            QStringLiteral("Name"),
            QString::fromStdString(workspace.name),
            WorkspaceLook::iconName(workspace),
            WorkspaceLook::colorName(workspace)};
}

}  // namespace drovane
