/*
 * Drives one simulated computer in sync tests: it keeps a vault folder, a device ID, a clock and a
 * function that opens the shared remote, and offers item edits, syncs and inspections on that
 * vault. A sync can be intercepted before or after each remote call. The syncKilled methods use
 * that, or an AtomicFile write hook, to copy the vault folder at a chosen moment and throw a
 * network error that aborts the sync; the copy then replaces the folder and the vault is reopened
 * from it, as a computer killed at that moment would find it on restart.
 */
#include "Support/SyncComputer.h"

#include <optional>

#include "Model/ItemFileHeader.h"
#include "Store/AtomicFile.h"
#include "Support/VaultFixtures.h"
#include "Sync/SyncError.h"

namespace drovane::test {

SyncComputer SyncComputer::withNewVault(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                        WallClock clock) {
    // Each computer gets a fresh random device ID; create and bootstrap need that ID and the
    // clock, so the vault is made once the computer exists.
    SyncComputer computer{index, UUID::random(), folder, std::move(openRemote), nullptr, std::move(clock)};
    computer.vault =
        VaultStore::create(folder, test::password(masterPassword), fastKDFParams(), computer.deviceID, computer.clock);
    return computer;
}

SyncComputer SyncComputer::joining(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                   const std::string& password, WallClock clock) {
    SyncComputer computer{index, UUID::random(), folder, std::move(openRemote), nullptr, std::move(clock)};
    auto remote = computer.openRemote(index);
    // A joining computer's vault is built by bootstrap from what the remote holds, with the given
    // password rather than masterPassword.
    computer.vault =
        SyncEngine::bootstrap(*remote, folder, test::password(password), computer.deviceID, computer.clock);
    return computer;
}

SyncReport SyncComputer::sync(InterceptHook hook, std::shared_ptr<const SyncFilter> filter, InterceptHook after) {
    std::shared_ptr<RemoteStore> remote = openRemote(index);
    // The intercepting wrapper is added only when some hook is given; with only `after`, an empty
    // before-hook takes the first place. No filter means SyncEverything.
    if (hook || after) remote = intercept(std::move(remote), hook ? std::move(hook) : [](const InterceptedCall&) {},
                                          std::move(after));
    if (!filter) filter = std::make_shared<SyncEverything>();
    return SyncEngine(vault, std::move(remote), std::move(filter)).sync();
}

void SyncComputer::restart(WallClock newClock) {
    clock = std::move(newClock);
    // The previous VaultStore is released before the folder is opened again, then the new one is
    // unlocked with the master password.
    vault.reset();
    vault = VaultStore::open(folder, deviceID, clock);
    vault->unlock(password(masterPassword));
}

namespace {

namespace fs = std::filesystem;

// Runs `sync`, which must stop by throwing once `snapshot` holds the vault folder as it was at the kill, and puts that
// copy in the folder's place.
void killedInside(SyncComputer& computer, const fs::path& snapshot, const std::function<void()>& sync) {
    // A snapshot left from an earlier kill is removed first, because the hooks copy only while no
    // snapshot exists.
    fs::remove_all(snapshot);
    try {
        sync();
    } catch (const std::exception&) {
        // the kill, or whatever the killed sync met on its way out
    }
    // The snapshot proves the kill happened: a sync that finished, or failed before reaching the
    // hook, leaves none, and that is an error.
    if (!fs::exists(snapshot)) throw std::runtime_error("the sync of " + computer.folder.string() + " was not killed");
    // The vault is released before its folder is deleted and replaced by the snapshot; restart
    // then reopens it.
    computer.vault.reset();
    fs::remove_all(computer.folder);
    fs::rename(snapshot, computer.folder);
    computer.restart();
}

fs::path snapshotOf(const fs::path& folder) { return folder.string() + ".at-the-kill"; }

}  // namespace

void SyncComputer::syncKilledAt(InterceptedCall::Method method, const std::string& path) {
    const fs::path snapshot = snapshotOf(folder);
    killedInside(*this, snapshot, [&] {
        sync([&](const InterceptedCall& call) {
            // The before-hook copies the folder before the matching remote call is made; the
            // exists check keeps any later matching call from copying again.
            if (call.method != method || call.path != path || fs::exists(snapshot)) return;
            fs::copy(folder, snapshot, fs::copy_options::recursive);
            throw SyncError::network("killed");
        });
    });
}

void SyncComputer::syncKilledAfter(InterceptedCall::Method method, const std::string& path) {
    const fs::path snapshot = snapshotOf(folder);
    killedInside(*this, snapshot, [&] {
        // The after-hook runs once the matching call has gone to the remote, so the remote holds
        // its effect while the local folder is copied as it stood then.
        sync({}, nullptr, [&](const InterceptedCall& call) {
            if (call.method != method || call.path != path || fs::exists(snapshot)) return;
            fs::copy(folder, snapshot, fs::copy_options::recursive);
            throw SyncError::network("killed");
        });
    });
}

void SyncComputer::syncKilledBeforeWriting(const std::string& fileName, InterceptHook hook) {
    const fs::path snapshot = snapshotOf(folder), target = folder / fileName;
    killedInside(*this, snapshot, [&] {
        // Matches only writes of `target`, taking the snapshot at that hook call. The hook lives
        // only inside this lambda, so the restart after killedInside writes without it.
        AtomicFile::ScopedWriteHook kill([&](const fs::path& path) {
            if (path != target) return;
            if (!fs::exists(snapshot)) fs::copy(folder, snapshot, fs::copy_options::recursive);
            throw SyncError::network("killed");
        });
        sync(std::move(hook));
    });
}

UUID SyncComputer::add(const std::string& title, const std::string& password, const UUID& id) {
    ItemOverview overview = loginOverview(title, id);
    // Creation and update times come from this computer's clock.
    overview.createdAt = overview.updatedAt = clock();
    return vault->save(overview, loginDetails(password)).id();
}

void SyncComputer::setPassword(const UUID& id, const std::string& password) {
    edit(id, [&](ItemOverview&, ItemDetails& details) { details.fields["password"] = password; });
}

namespace {

// The text setPasswordAnd gives the field it changes beside the password; none when it changes no other.
std::optional<std::string> otherValue(const std::string& value, int alsoChanging) {
    switch (alsoChanging) {
        case 1:
            return value + " notes";
        case 2:
            return value + "@example.com";
        case 3:
            return value + " title";
        case 4:
            return "https://" + value + ".example.com";
        default:
            return std::nullopt;
    }
}

void setValues(ItemOverview& overview, ItemDetails& details, const std::string& value, int alsoChanging) {
    details.fields["password"] = value;
    std::optional<std::string> other = otherValue(value, alsoChanging);
    // Each branch runs only for a number otherValue gave a value for, so *other is set there.
    if (alsoChanging == 1) details.fields["notes"] = *other;
    if (alsoChanging == 2) overview.username = *other;
    if (alsoChanging == 3) overview.title = *other;
    if (alsoChanging == 4) overview.urls = {*other};
}

}  // namespace

void SyncComputer::setPasswordAnd(const UUID& id, const std::string& value, int alsoChanging) {
    edit(id, [&](ItemOverview& overview, ItemDetails& details) { setValues(overview, details, value, alsoChanging); });
}

std::vector<std::pair<std::string, std::string>> SyncComputer::editedValues(const std::string& value,
                                                                           int alsoChanging) {
    // Indexed by alsoChanging, so these names must follow the order of otherValue's cases; index 0
    // is not reached because otherValue gives nothing for 0.
    static const char* const others[] = {"", "notes", "username", "title", "address"};
    std::vector<std::pair<std::string, std::string>> values{{"password", value}};
    if (std::optional<std::string> other = otherValue(value, alsoChanging))
        values.emplace_back(others[alsoChanging], std::move(*other));
    return values;
}

void SyncComputer::edit(const UUID& id, const std::function<void(ItemOverview&, ItemDetails&)>& change) {
    // openEdit throws for a missing or deleted item; the save passes the base read with the copy.
    VaultStore::ItemCopy copy = openEdit(id);
    change(copy.overview, copy.details);
    vault->save(copy.overview, copy.details, copy.base);
}

VaultStore::ItemCopy SyncComputer::openEdit(const UUID& id) {
    auto bytes = vault->itemData(id);
    // An item with no data, or whose file header is marked deleted, counts as not live.
    if (!bytes || ItemFileHeader::decode(*bytes).deleted()) throw std::runtime_error("no live item " + id.uuidString());
    return vault->readForEdit(id);
}

// Applies the same changes as setPasswordAnd to a copy opened earlier, saving it against that
// copy's base even if the vault has changed since.
void SyncComputer::saveOpenEdit(VaultStore::ItemCopy copy, const std::string& value, int alsoChanging) {
    setValues(copy.overview, copy.details, value, alsoChanging);
    vault->save(copy.overview, copy.details, copy.base);
}

void SyncComputer::remove(const UUID& id) { vault->deleteItem(id); }

std::map<std::string, std::string> SyncComputer::passwords() {
    std::map<std::string, std::string> result;
    // Keyed by title, so items sharing a title keep only the password of the last one loaded.
    for (const ItemOverview& overview : vault->loadOverviews().items)
        result[overview.title] = vault->details(overview.id()).fields["password"];
    return result;
}

std::vector<std::string> SyncComputer::passwordValues(const UUID& id) {
    ItemDetails details = vault->details(id);
    std::vector<std::string> values{details.fields["password"]};
    // The current password comes first, then each password revision in the order the history holds
    // them.
    for (const SecretRevision& revision : details.history)
        if (revision.field == "password") values.push_back(revision.value);
    return values;
}

std::vector<std::string> SyncComputer::tags(const UUID& id) {
    // Only items returned by loadOverviews are searched; any other ID throws.
    for (const ItemOverview& overview : vault->loadOverviews().items)
        if (overview.id() == id) return overview.tags;
    throw std::runtime_error("no live item " + id.uuidString());
}

std::map<std::string, Bytes> SyncComputer::itemFiles() {
    std::map<std::string, Bytes> files;
    // Keys are the IDs' UUID strings, values the item file bytes as the vault stores them.
    for (const UUID& id : vault->itemIDsOnDisk()) files[id.uuidString()] = *vault->itemData(id);
    return files;
}

}  // namespace drovane::test
