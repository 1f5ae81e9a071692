// The status reply every answer of the bridge builds on: whether the vault is open, and a summary of the active
// workspace, its stale items and its synchronisation.

#include <algorithm>

#include "Bridge/BridgeHandler.h"
#include "Main/StaleItems.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"

namespace drovane {

bool BridgeHandler::unlocked() const { return services_.session.state() == VaultSession::State::unlocked; }

// Every reply built on this reads the session at the moment it is called, so locked shows the
// state after the request's action.
BridgeResponse BridgeHandler::status(int64_t id) const {
    BridgeResponse reply;
    reply.id = id;
    reply.ok = true;
    reply.locked = !unlocked();
    reply.version = "1";
    reply.info = info();
    return reply;
}

// The workspace fields are set in both states; the counts, titles and local-only tally are set
// only while unlocked, so a locked reply leaves them unset.
BridgeInfo BridgeHandler::info() const {
    const VaultSession& session = services_.session;
    BridgeInfo info;
    info.sync = syncState();
    const Workspace workspace = session.activeWorkspace();
    info.workspace = workspace.name;
    info.workspaceIcon = workspace.iconName.value_or("layers");
    info.workspaceColor = workspace.colorName.value_or("blue");
    if (!unlocked()) return info;

    // With 10 stale items, rotate is 10 and rotateTitles holds at most three titles, as the 3
    // passed here limits.
    const StaleItems::Summary stale = StaleItems::summary(session.items(), services_.now(), 3);
    info.items = int64_t(session.items().size());
    info.rotate = int64_t(stale.total);
    // Made present even when no item is stale, so an unlocked reply carries an empty list rather
    // than none.
    info.rotateTitles.emplace();
    for (const ItemOverview* item : stale.oldest) info.rotateTitles->push_back(item->title);

    const SyncCoordinator* sync = SyncCoordinator::of(session);
    // localOnly is counted only when sync is configured, as the items the selection leaves out.
    if (sync && !sync->config().isOff()) {
        const SyncSelection selection = sync->selection();
        info.localOnly =
            std::ranges::count_if(session.items(), [&](const ItemOverview& item) { return !selection.includes(item); });
    }
    return info;
}

BridgeSync BridgeHandler::syncState() const {
    BridgeSync state;
    const SyncCoordinator* sync = SyncCoordinator::of(services_.session);
    // Without a SyncCoordinator, or with sync configured off, the default state goes out with no
    // backend or last time.
    if (!sync || sync->config().isOff()) return state;
    using Kind = SyncCoordinator::Status::Kind;
    switch (sync->status().kind) {
        // A status of off returns the default too, even when the config is on.
        case Kind::off:
            return state;
        case Kind::idle:
        case Kind::waiting:  // no run in progress; the next one tries again
            state.state = "idle";
            break;
        case Kind::syncing:
            state.state = "syncing";
            break;
        case Kind::error:
            state.state = "error";
            state.error = sync->status().text.toStdString();
            break;
    }
    // Set for every kind but off.
    state.backend = sync->config().displayName();
    state.last = sync->lastSyncAt();
    return state;
}

BridgeItem BridgeHandler::bridgeItem(const ItemOverview& overview) const {
    std::optional<std::string> category;
    // An item with no category gets none.
    if (auto found = services_.session.category(overview)) category = found->name.toStdString();
    return BridgeItem(overview, std::move(category));
}

std::vector<BridgeItem> BridgeHandler::bridgeItems(const std::vector<ItemOverview>& overviews) const {
    std::vector<BridgeItem> items;
    items.reserve(overviews.size());
    for (const ItemOverview& overview : overviews) items.push_back(bridgeItem(overview));
    return items;
}

}  // namespace drovane
