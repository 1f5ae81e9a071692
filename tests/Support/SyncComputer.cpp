#include "Support/SyncComputer.h"

#include "Model/ItemFileHeader.h"
#include "Support/VaultFixtures.h"

namespace drovane::test {

SyncComputer SyncComputer::withNewVault(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                        WallClock clock) {
    SyncComputer computer{index, UUID::random(), folder, std::move(openRemote), nullptr, std::move(clock)};
    computer.vault =
        VaultStore::create(folder, test::password(masterPassword), fastKDFParams(), computer.deviceID, computer.clock);
    return computer;
}

SyncComputer SyncComputer::joining(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                   const std::string& password, WallClock clock) {
    SyncComputer computer{index, UUID::random(), folder, std::move(openRemote), nullptr, std::move(clock)};
    auto remote = computer.openRemote(index);
    computer.vault =
        SyncEngine::bootstrap(*remote, folder, test::password(password), computer.deviceID, computer.clock);
    return computer;
}

SyncReport SyncComputer::sync(InterceptHook hook, std::shared_ptr<const SyncFilter> filter, InterceptHook after) {
    std::shared_ptr<RemoteStore> remote = openRemote(index);
    if (hook || after) remote = intercept(std::move(remote), hook ? std::move(hook) : [](const InterceptedCall&) {},
                                          std::move(after));
    if (!filter) filter = std::make_shared<SyncEverything>();
    return SyncEngine(vault, std::move(remote), std::move(filter)).sync();
}

UUID SyncComputer::add(const std::string& title, const std::string& password, const UUID& id) {
    ItemOverview overview = loginOverview(title, id);
    overview.createdAt = overview.updatedAt = clock();
    return vault->save(overview, loginDetails(password)).id();
}

void SyncComputer::setPassword(const UUID& id, const std::string& password) {
    auto bytes = vault->itemData(id);
    if (!bytes || ItemFileHeader::decode(*bytes).deleted()) throw std::runtime_error("no live item " + id.uuidString());
    ItemDetails details = vault->details(id);
    details.fields["password"] = password;
    vault->save(vault->overview(*bytes).overview, details);
}

void SyncComputer::remove(const UUID& id) { vault->deleteItem(id); }

std::map<std::string, std::string> SyncComputer::passwords() {
    std::map<std::string, std::string> result;
    for (const ItemOverview& overview : vault->loadOverviews().items)
        result[overview.title] = vault->details(overview.id()).fields["password"];
    return result;
}

std::vector<std::string> SyncComputer::passwordValues(const UUID& id) {
    ItemDetails details = vault->details(id);
    std::vector<std::string> values{details.fields["password"]};
    for (const SecretRevision& revision : details.history)
        if (revision.field == "password") values.push_back(revision.value);
    return values;
}

std::vector<std::string> SyncComputer::tags(const UUID& id) {
    for (const ItemOverview& overview : vault->loadOverviews().items)
        if (overview.id() == id) return overview.tags;
    throw std::runtime_error("no live item " + id.uuidString());
}

std::map<std::string, Bytes> SyncComputer::itemFiles() {
    std::map<std::string, Bytes> files;
    for (const UUID& id : vault->itemIDsOnDisk()) files[id.uuidString()] = *vault->itemData(id);
    return files;
}

}  // namespace drovane::test
