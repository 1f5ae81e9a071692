/*
 * Reads and writes the workspace list and the active id in AppSettings. load decodes the stored
 * list, falls back to a default workspace, settles the active id and writes both back through
 * save; newPath and defaultWorkspace supply the folders and entries for new workspaces.
 */
#include "Session/WorkspaceStore.h"

#include <algorithm>
#include <cctype>

#include "AppIdentity.h"
#include "Model/JSONCoding.h"
#include "Session/AppSettings.h"
#include "VaultError.h"

namespace drovane::WorkspaceStore {

Loaded load(AppSettings& settings) {
    std::vector<Workspace> workspaces;
    if (std::optional<nlohmann::json> stored = settings.value(AppSettings::workspacesKey)) {
        std::optional<std::vector<Workspace>> decoded;
        // A stored value that is not a JSON string is handled like unreadable text.
        if (stored->is_string()) decoded = Workspace::decodeList(stored->get<std::string>());
        if (decoded) {
            workspaces = std::move(*decoded);
        } else {
            try {
                // The unreadable value is parked under unreadableListKey; a failure to park it is
                // ignored, so loading still yields a list.
                settings.set(unreadableListKey, *stored);
            } catch (const VaultError&) {
            }
        }
    }
    // An empty list, such as the stored text "[]", gets the default workspace too.
    if (workspaces.empty()) workspaces.push_back(defaultWorkspace(settings));

    UUID activeID = workspaces.front().id;
    if (auto text = settings.string(AppSettings::activeWorkspaceKey)) {
        std::optional<UUID> named = UUID::parse(*text);
        // The stored id is kept only if it parses and names a listed workspace; otherwise the
        // first workspace is active.
        if (named && std::ranges::any_of(workspaces, [&](const Workspace& w) { return w.id == *named; }))
            activeID = *named;
    }
    try {
        save(settings, workspaces, activeID);
    } catch (const VaultError&) {
    }
    return {std::move(workspaces), activeID};
}

void save(AppSettings& settings, const std::vector<Workspace>& workspaces, const UUID& activeID) {
    if (const std::optional<std::string> text = Workspace::encodeList(workspaces))
        settings.set(AppSettings::workspacesKey, *text);
    else
        settings.remove(AppSettings::workspacesKey);
    settings.set(AppSettings::activeWorkspaceKey, activeID.uuidString());
}

Workspace defaultWorkspace(const AppSettings& settings) {
    return Workspace{UUID::random(), "Personal", settings.vaultURL().string(), "home", "blue"};
}

std::string newPath() {
    std::string name = UUID::random().uuidString();
    // UUID text is lower-cased here, while uuidString elsewhere stays upper-case.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return (AppIdentity::workspacesURL() / (name + ".vault")).string();
}

}  // namespace drovane::WorkspaceStore
