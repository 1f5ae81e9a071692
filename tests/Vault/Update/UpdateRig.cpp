/*
 * Builds the test rig around an UpdateManager. One UpdateServerStandIn is made at the first call
 * to updateServer and shared by every rig until a global gtest environment deletes it. makeManager
 * replaces the manager and wires its stateChanged and announcement signals into the rig's records.
 * runBackground drives the ManualExecutor and the Qt event loop, so the manager's work finishes on
 * the test thread. PrintTo lets gtest print an UpdateState in assertion messages.
 */
#include "UpdateRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace drovane {

void PrintTo(const UpdateState& state, std::ostream* out) {
    // The state's kind, as an integer, indexes this array, so the order here has to follow
    // UpdateState::Kind's declaration.
    static const char* names[] = {"available", "downloading", "ready", "failed", "idle", "checking", "installing"};
    *out << names[static_cast<int>(state.kind())];
    if (state.offer()) *out << "(" << state.offer()->version.description();
    if (state.is(UpdateState::Kind::downloading)) *out << ", " << state.progress();
    if (state.is(UpdateState::Kind::ready)) *out << ", " << state.file();
    if (state.offer()) *out << ")";
    if (state.is(UpdateState::Kind::failed)) *out << "(" << state.message().toStdString() << ")";
}

namespace test {

namespace {

UpdateServerStandIn* sharedServer = nullptr;

// The shared server serves until the last test is over, then goes with its certificate's folder, also after a
// failed test.
class SharedServerRemoval : public testing::Environment {
  public:
    void TearDown() override {
        delete sharedServer;
        sharedServer = nullptr;
    }
};

// Registered during static initialisation, so gtest calls TearDown once after all tests, whether
// they passed or failed.
[[maybe_unused]] testing::Environment* const sharedServerRemoval =
    testing::AddGlobalTestEnvironment(new SharedServerRemoval);

}  // namespace

UpdateServerStandIn& updateServer() {
    if (!sharedServer) sharedServer = new UpdateServerStandIn;
    return *sharedServer;
}

UpdateRig::UpdateRig(const char* version) {
    server.reset();
    makeManager(version, server.publicKey());
}

void UpdateRig::makeManager(const char* version, std::string key, std::optional<InstallLayout> installation,
                            std::filesystem::path instanceLock) {
    // The previous manager is destroyed before the records are cleared, so the fresh records hold
    // only the new manager's publications.
    manager.reset();
    states.clear();
    announcements.clear();
    // The version must be one AppVersion::parse accepts, since its result is dereferenced without
    // a check.
    UpdateManager::Configuration configuration{.publicKey = std::move(key),
                                               .currentVersion = *AppVersion::parse(version),
                                               .cacheFolder = cacheFolder(),
                                               .network = server.network(),
                                               .installation = std::move(installation),
                                               .instanceLock = std::move(instanceLock)};
    manager = std::make_unique<UpdateManager>(settings, time, background, quit, reveal, std::move(configuration));
    QObject::connect(manager.get(), &UpdateManager::stateChanged, [this] { states.push_back(manager->state()); });
    QObject::connect(manager.get(), &UpdateManager::announcement, [this](const QString& title, const QString& detail) {
        announcements.emplace_back(title, detail);
    });
}

std::vector<std::filesystem::path> UpdateRig::cachedFiles() const {
    std::vector<std::filesystem::path> files;
    // A rig that never downloaded has no cache folder, and recursive_directory_iterator throws on
    // a missing path.
    if (!std::filesystem::exists(cacheFolder())) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cacheFolder()))
        if (!entry.is_directory()) files.push_back(entry.path());
    return files;
}

void UpdateRig::runBackground() {
    // Delivering a result can queue more work, so the loop ends only when nothing waits and
    // nothing is finished.
    while (background.waiting() + background.finished() > 0) {
        if (background.waiting() > 0) background.runWork();
        QCoreApplication::processEvents();
        if (background.finished() > 0) background.deliver();
    }
}

void UpdateRig::offer(const UpdateServerStandIn::Release& release) {
    server.serveFeed(release);
    manager->check(true);
    runBackground();
    // An ASSERT here returns only from offer; the calling test goes on unless it checks for fatal
    // failures.
    ASSERT_TRUE(manager->state().is(UpdateState::Kind::available)) << testing::PrintToString(manager->state());
}

}  // namespace test
}  // namespace drovane
