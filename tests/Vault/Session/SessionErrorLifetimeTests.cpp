// An error names one attempt: the session's lastError goes when the next attempt of a key operation succeeds and
// when the vault locks, so no screen shows a failure whose cause is gone. On the rig's virtual time and manual
// background work.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "SessionRig.h"

using namespace drovane;
using drovane::test::SessionRig;
using State = VaultSession::State;

namespace {

const QString typedPassword = QString::fromStdString(SessionRig::masterPassword);
const QString wrongText = QStringLiteral("Wrong password or corrupted data.");

struct Case {
    std::string name;
    bool startUnlocked;
    // The attempt that fails with a wrong password, then the same one that succeeds.
    std::function<void(SessionRig&, const QString& password)> attempt;
    State stateAfterSuccess;
};

}  // namespace

TEST(SessionErrorLifetime, ASucceedingAttemptClearsTheErrorOfTheFailedOneBefore) {
    const std::vector<Case> cases = {
        {"unlock", false, [](SessionRig& rig, const QString& password) { rig.session().unlock(password); },
         State::unlocked},
        {"password change", true,
         [](SessionRig& rig, const QString& password) {
             rig.session().changePassword(password, QStringLiteral("a much better passphrase"));
         },
         State::unlocked},
        {"Touch ID", true, [](SessionRig& rig, const QString& password) { rig.session().enableTouchID(password); },
         State::unlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        rig.makeVault(rig.defaultVault());
        VaultSession& session = rig.start();
        if (c.startUnlocked) rig.unlock();
        int announced = 0;
        QObject::connect(&session, &VaultSession::lastErrorChanged, [&] { ++announced; });

        c.attempt(rig, QStringLiteral("not the password"));
        rig.background.runAll();
        EXPECT_EQ(session.lastError(), wrongText);

        c.attempt(rig, typedPassword);
        EXPECT_EQ(session.lastError(), wrongText) << "kept while the attempt runs";
        rig.background.runAll();
        EXPECT_EQ(session.state(), c.stateAfterSuccess);
        EXPECT_FALSE(session.lastError());
        EXPECT_EQ(announced, 2) << "set once, cleared once";
        EXPECT_FALSE(session.busy());
    }
}

TEST(SessionErrorLifetime, TouchIDUnlockClearsTheErrorOfAFailedPasswordUnlock) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    session.enableTouchID(typedPassword);
    rig.background.runAll();
    session.lock();
    rig.unlock("not the password");
    ASSERT_EQ(session.lastError(), wrongText);
    std::optional<bool> unlocked;
    session.unlockWithBiometrics([&](bool ok) { unlocked = ok; });
    rig.background.runAll();
    EXPECT_EQ(unlocked, true);
    EXPECT_FALSE(session.lastError());
}

TEST(SessionErrorLifetime, ALockScreenOpensClean) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    session.setLastError(QStringLiteral("The vault folder can't be written: Permission denied."));
    std::optional<QString> seenWhenLocked = QStringLiteral("unset");
    QObject::connect(&session, &VaultSession::stateChanged, [&] { seenWhenLocked = session.lastError(); });
    session.lock();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_FALSE(seenWhenLocked) << "gone before the lock screen hears of the state";
    EXPECT_FALSE(session.lastError());

    // Locking a locked session leaves the lock screen's own failure alone.
    rig.unlock("not the password");
    ASSERT_EQ(session.lastError(), wrongText);
    session.lock();
    EXPECT_EQ(session.lastError(), wrongText);
}

TEST(SessionErrorLifetime, AFailureAfterTheUnlockStillShows) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock("not the password");
    ASSERT_EQ(session.lastError(), wrongText);
    // The items folder becomes a file: the unlock succeeds, reading the list does not.
    std::filesystem::remove_all(rig.defaultVault() / "items");
    { std::ofstream(rig.defaultVault() / "items") << "not a folder"; }
    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked);
    ASSERT_TRUE(session.lastError());
    EXPECT_NE(session.lastError(), wrongText) << "the load's own failure, not the wrong password's";
}
