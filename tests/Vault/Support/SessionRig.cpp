/*
 * Builds one VaultSession per rig over a temporary home, wiring it to the rig's virtual scheduler,
 * manual executor, software key store, fake clipboard and recording typer. The constructor points
 * HOME and the XDG variables into that home. Tests then prepare folders and defaults, and call
 * start() once. The session creates its synchroniser through makeSync, which keeps a raw pointer
 * so sync() can reach it. unlock() drains the manual executor, so key derivation and its
 * completion have finished when it returns.
 */
#include "SessionRig.h"

#include <QMetaEnum>
#include <stdexcept>

#include "AppIdentity.h"
#include "Store/VaultStore.h"
#include "Support/FileContents.h"
#include "Support/VaultFixtures.h"
#include "Sync/SyncCoordinator.h"

namespace drovane {

// Googletest finds this by name and prints the enum's key through Qt's meta-enum instead of a bare
// number.
void PrintTo(VaultSession::State state, std::ostream* out) {
    *out << QMetaEnum::fromType<VaultSession::State>().valueToKey(int(state));
}

}  // namespace drovane

namespace drovane::test {

// Each XDG variable points into the temporary home, so support, config and cache folders belong to
// this test; only the home folder itself is created here.
SessionRig::SessionRig() {
    environment_.set("HOME", (home_ / "home").string());
    environment_.set("XDG_DATA_HOME", dataHome().string());
    environment_.set("XDG_CONFIG_HOME", (home_ / "config").string());
    environment_.set("XDG_CACHE_HOME", (home_ / "cache").string());
    std::filesystem::create_directories(home_ / "home");
}

SessionRig::~SessionRig() = default;

VaultSession& SessionRig::start() {
    return start([](VaultSession::Services&) {});
}

VaultSession& SessionRig::start(const std::function<void(VaultSession::Services&)>& adjust) {
    // One session per rig: a second start would replace the clipboard and synchroniser the first
    // session holds.
    if (session_) throw std::logic_error("SessionRig: the session exists already");
    // The Clipboard is built from clipboardAccess only now, so a test may swap clipboardAccess
    // before start().
    clipboard_ = std::make_unique<Clipboard>(*clipboardAccess, time);
    VaultSession::Services services{.settings = settings,
                                    .executor = background,
                                    .scheduler = time,
                                    .hardwareKeys = hardwareKeys,
                                    .freshKDFParams = &fastKDFParams,
                                    .idleTime = nullptr,
                                    .sessionEvents = nullptr,
                                    .makeSync = [this](VaultSession&) -> std::unique_ptr<SessionSync> {
                                        auto sync = std::make_unique<RecordingSync>();
                                        // The session owns the synchroniser; the rig keeps a raw
                                        // pointer for sync(), valid while the session lives.
                                        sync_ = sync.get();
                                        return sync;
                                    },
                                    .clipboard = clipboard_.get(),
                                    .fieldTyper = &typer,
                                    .makeRemoteStore = makeRemoteStore};
    // Adjustments run after the rig's defaults so they can replace any of them, as
    // startWithCoordinator does with makeSync.
    adjust(services);
    session_ = std::make_unique<VaultSession>(std::move(services));
    return *session_;
}

SyncCoordinator& SessionRig::startWithCoordinator() {
    SyncCoordinator* coordinator = nullptr;
    start([&](VaultSession::Services& services) {
        services.makeSync = [&](VaultSession& session) -> std::unique_ptr<SessionSync> {
            auto made = std::make_unique<SyncCoordinator>(
                session, SyncCoordinator::Services{.scheduler = time, .executor = background, .settings = settings});
            // Filled in when the session calls makeSync; sync_ stays null on this path, so sync()
            // cannot be used.
            coordinator = made.get();
            return made;
        };
    });
    return *coordinator;
}

void SessionRig::makeVault(const std::filesystem::path& folder, const std::string& password) {
    // The vault is locked right after it is made, leaving only its folders on disk for the session
    // to open.
    test::makeVault(folder, UUID::random(), password)->lock();
}

void SessionRig::unlock(const std::string& password) {
    session_->unlock(QString::fromStdString(password));
    // Unlocking queues key derivation on the manual executor; runAll() carries it and its
    // completion out before returning.
    background.runAll();
}

VaultSession& SessionRig::startUnlocked() {
    makeVault(defaultVault());
    start();
    unlock();
    // Forgets what the synchroniser recorded during start and unlock, so a test sees only its own
    // calls.
    sync().calls.clear();
    return session();
}

void SessionRig::spoilDetails(const UUID& id) {
    damageDetails(session().store()->itemsURL() / (id.uuidString() + ".vitem"));
}

std::filesystem::path SessionRig::defaultVault() const { return AppIdentity::defaultVaultURL(); }

std::filesystem::path SessionRig::workspacesFolder() const { return AppIdentity::workspacesURL(); }

bool saved(VaultSession& session, const ItemOverview& overview, const ItemDetails& details) {
    std::optional<bool> written;
    session.save(overview, details, [&](bool answer) { written = answer; });
    // save() must answer before it returns; otherwise this throws rather than reading an empty
    // answer.
    if (!written) throw std::logic_error("the session did not write on the calling thread");
    return *written;
}

}  // namespace drovane::test
