// A lock() that arrives while an unlock is still deriving its key wins: the session stays locked and the keys the
// unlock produced are wiped, whichever side of the background work the lock lands on.

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using drovane::test::ManualExecutor;
using drovane::test::SessionRig;
using State = VaultSession::State;

namespace {

enum class LockLands {
    beforeTheWorkRuns,       // while the key is still being derived
    betweenWorkAndDelivery,  // the store holds keys, the result has not reached the main thread
};

struct Interleaving {
    const char* name;
    LockLands lands;
};

const Interleaving interleavings[] = {
    {"lock while the key is derived", LockLands::beforeTheWorkRuns},
    {"lock before the result is delivered", LockLands::betweenWorkAndDelivery},
};

// Runs the one job `start` submitted, with lock() landing where `lands` says; checks the keys are gone the moment
// both the work and the lock have happened, before the completion runs.
void raceOneJob(SessionRig& rig, LockLands lands, const std::function<void()>& start) {
    start();
    ASSERT_EQ(rig.background.waiting(), 1u);
    if (lands == LockLands::beforeTheWorkRuns) {
        rig.session().lock();
        rig.background.runWork();
    } else {
        rig.background.runWork();
        rig.session().lock();
    }
    if (rig.session().store()) {
        EXPECT_FALSE(rig.session().store()->isUnlocked()) << "keys left until delivery";
    }
    rig.background.deliver();
}

void expectLockedAndQuiet(SessionRig& rig) {
    VaultSession& session = rig.session();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.lastError());
    EXPECT_TRUE(session.items().empty());
    ASSERT_NE(session.store(), nullptr);
    EXPECT_FALSE(session.store()->isUnlocked());
    EXPECT_THROW(session.store()->loadOverviews(), VaultError);
    EXPECT_TRUE(rig.sync().calls.empty()) << "the synchroniser never heard of the dropped unlock";
}

}  // namespace

TEST(SessionLockRace, ALockDuringAPasswordUnlockWins) {
    for (const Interleaving& race : interleavings) {
        SCOPED_TRACE(race.name);
        SessionRig rig;
        rig.makeVault(rig.defaultVault());
        rig.start();
        raceOneJob(rig, race.lands, [&] { rig.session().unlock(QString::fromStdString(SessionRig::masterPassword)); });
        expectLockedAndQuiet(rig);

        rig.unlock();
        EXPECT_EQ(rig.session().state(), State::unlocked) << "a later unlock is not affected";
    }
}

TEST(SessionLockRace, ALockDuringATouchIDUnlockWins) {
    for (const Interleaving& race : interleavings) {
        SCOPED_TRACE(race.name);
        SessionRig rig;
        rig.makeVault(rig.defaultVault());
        VaultSession& session = rig.start();
        rig.unlock();
        session.enableTouchID(QString::fromStdString(SessionRig::masterPassword));
        rig.background.runAll();
        ASSERT_TRUE(session.touchIDEnabled());
        session.lock();
        rig.sync().calls.clear();

        std::optional<bool> result;
        raceOneJob(rig, race.lands, [&] { session.unlockWithBiometrics([&](bool ok) { result = ok; }); });
        EXPECT_EQ(result, false);
        expectLockedAndQuiet(rig);
    }
}

TEST(SessionLockRace, ALockDuringCreationLeavesTheNewVaultLocked) {
    for (const Interleaving& race : interleavings) {
        SCOPED_TRACE(race.name);
        SessionRig rig;
        rig.start();
        raceOneJob(rig, race.lands, [&] { rig.session().createVault("new vault password"); });
        expectLockedAndQuiet(rig);

        rig.unlock("new vault password");
        EXPECT_EQ(rig.session().state(), State::unlocked) << "the vault that was made is kept";
    }
}
