#pragma once
// One computer in a sync test: its own vault folder and device id, and a way to open a new store over the shared
// remote for every sync, as the application does. Used by the two-device scenarios and the engine's own tests.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Model/Timestamp.h"
#include "Store/VaultStore.h"
#include "Support/InterceptingStore.h"
#include "Sync/RemoteStore.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncFilter.h"
#include "UUID.h"

namespace drovane::test {

// Keeps items whose title does not start with "private".
class PublicOnly : public SyncFilter {
  public:
    bool includes(const ItemOverview& item) const override { return item.title.rfind("private", 0) != 0; }
    std::string fingerprint() const override { return "public-only"; }
};

// Opens one more store over a test's shared remote for computer 0, 1 or 2 (2 is the test itself, arranging and
// inspecting the remote). A store may keep per-computer caches (a Git work tree), never shared between computers.
using RemoteOpener = std::function<std::shared_ptr<RemoteStore>(int computer)>;

struct SyncComputer {
    static constexpr const char* masterPassword = "correct horse battery staple";

    int index = 0;
    UUID deviceID;
    std::filesystem::path folder;
    RemoteOpener openRemote;
    std::shared_ptr<VaultStore> vault;
    WallClock clock = now;  // what the vault stamps with, and the times of new items

    // A computer with a new, empty vault in `folder`.
    static SyncComputer withNewVault(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                     WallClock clock = now);
    // A computer that joins the remote vault through bootstrap into `folder`.
    static SyncComputer joining(int index, const std::filesystem::path& folder, RemoteOpener openRemote,
                                const std::string& password = masterPassword, WallClock clock = now);

    // One sync through a fresh store, optionally behind `hook` (before each call) and `after` (after each call).
    SyncReport sync(InterceptHook hook = {}, std::shared_ptr<const SyncFilter> filter = nullptr,
                    InterceptHook after = {});

    // Opens the vault folder again, as a program starting anew does, stamping with `newClock` from now on.
    void restart(WallClock newClock);
    void restart() { restart(clock); }
    // One sync killed just before its first call of `method` on `path` (after the calls before it took effect), or
    // just before it writes `fileName` into the vault folder: the folder is left as it was on disk at that moment and
    // the computer restarts from it. `hook` runs before each remote call, as in sync(). Throws std::runtime_error
    // when the sync never got there.
    void syncKilledAt(InterceptedCall::Method method, const std::string& path);
    // The same, killed just after that call returned (its write took effect; the sync recorded nothing of it).
    void syncKilledAfter(InterceptedCall::Method method, const std::string& path);
    void syncKilledBeforeWriting(const std::string& fileName, InterceptHook hook = {});

    // A login titled `title` whose "password" field is `password`.
    UUID add(const std::string& title, const std::string& password, const UUID& id = UUID::random());
    void setPassword(const UUID& id, const std::string& password);
    // Sets the password to `value` and, for the simulations' edits of fields that keep no history, another field to
    // a text made of it: with `alsoChanging` 1 the notes, 2 the username, 3 the title, 4 the addresses, any other
    // number none. What it writes is editedValues(value, alsoChanging): each field it changes ("password", "notes",
    // "username", "title", "address") with its new value, the password first.
    void setPasswordAnd(const UUID& id, const std::string& value, int alsoChanging);
    static std::vector<std::pair<std::string, std::string>> editedValues(const std::string& value, int alsoChanging);
    // Saves the live item `id` after `change` has changed its overview and details as read from the vault, as an edit
    // of the copy read, as the program saves.
    void edit(const UUID& id, const std::function<void(ItemOverview&, ItemDetails&)>& change);
    // An edit kept open, as the program's Edit sheet is: the item as read now, saved later by saveOpenEdit with what
    // was read as its base, whatever syncs took in between.
    VaultStore::ItemCopy openEdit(const UUID& id);
    void saveOpenEdit(VaultStore::ItemCopy copy, const std::string& value, int alsoChanging);
    void remove(const UUID& id);

    // Title -> "password" field of every live item.
    std::map<std::string, std::string> passwords();
    // The item's "password" field followed by every value its history keeps for that field.
    std::vector<std::string> passwordValues(const UUID& id);
    std::vector<std::string> tags(const UUID& id);
    // Every item file on disk, by UUID text.
    std::map<std::string, Bytes> itemFiles();
};

}  // namespace drovane::test
