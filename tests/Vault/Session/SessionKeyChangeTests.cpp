// Touch ID (over the software key store: this computer has no such hardware) and master-password changes.

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/HardwareKeyStore.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

using namespace drovane;
using drovane::test::SessionRig;
using State = VaultSession::State;
namespace fs = std::filesystem;

namespace {

// The rig's master password as the QString the session's methods take.
const QString typedPassword = QString::fromStdString(SessionRig::masterPassword);

// A rig with an unlocked vault in the default workspace.
struct UnlockedRig : SessionRig {
    // Each test starts from a vault created in the default workspace, opened and unlocked with the
    // master password.
    UnlockedRig() {
        makeVault(defaultVault());
        start();
        unlock();
    }
    fs::path touchIDSlotFile() const { return defaultVault() / VaultStore::touchIDSlotFileName; }
    // enableTouchID() queues its work, so the queue is drained to finish it before the test checks
    // the result.
    void enableTouchID() {
        session().enableTouchID(typedPassword);
        background.runAll();
    }
    // unlockWithBiometrics() run to its end; its result.
    std::optional<bool> unlockWithBiometrics() {
        // Stays std::nullopt if the callback never ran, which sets that case apart from a false
        // answer.
        std::optional<bool> result;
        session().unlockWithBiometrics([&](bool ok) { result = ok; });
        background.runAll();
        return result;
    }
};

}  // namespace

TEST(SessionTouchID, EnablingAddsASlotThatUnlocksTheVault) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    rig.enableTouchID();
    EXPECT_FALSE(session.lastError());
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.touchIDEnabled());
    EXPECT_TRUE(fs::exists(rig.touchIDSlotFile()));
    // After a reload the slot is still reported: the store reads it from the vault folder, not
    // from memory.
    session.reload();
    EXPECT_TRUE(session.touchIDEnabled()) << "the store reports the slot";

    session.lock();
    // Earlier calls are cleared so the assertion sees only what a biometric unlock tells the
    // synchroniser.
    rig.sync().calls.clear();
    EXPECT_EQ(rig.unlockWithBiometrics(), true);
    EXPECT_EQ(session.state(), State::unlocked);
    EXPECT_EQ(rig.sync().calls, (std::vector<std::string>{"unlocked", "request unlock 0"}));
    // The last prompt the hardware key store showed carries the unlock reason.
    EXPECT_EQ(rig.hardware.prompts().back(), "unlock Drovane");
}

// Cancelling sets no error text and keeps the slot. Changed enrollment explains itself and turns
// Touch ID off. A lockout reports that Touch ID is not available but keeps the slot.
TEST(SessionTouchID, ATouchIDUnlockThatFailsSaysWhyUnlessItWasCancelled) {
    const struct {
        const char* name;
        std::function<void(test::SoftwareHardwareKeyStore&)> script;
        std::optional<QString> lastError;
        bool touchIDEnabledAfter;
    } cases[] = {
        {"cancelled at the prompt",
         [](auto& hardware) {
             hardware.answerPrompts(HardwareKeyError(HardwareKeyError::Domain::localAuthentication,
                                                     HardwareKeyError::userCancel, "cancel"));
         },
         std::nullopt, true},
        {"fingerprints changed", [](auto& hardware) { hardware.changeEnrollment(); },
         "Touch ID enrollment changed. Unlock with your password and enable Touch ID again.", false},
        {"locked out",
         [](auto& hardware) {
             hardware.answerPrompts(HardwareKeyError(HardwareKeyError::Domain::localAuthentication,
                                                     HardwareKeyError::biometryLockout, "lockout"));
         },
         "Touch ID is not available.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnlockedRig rig;
        rig.enableTouchID();
        rig.session().lock();
        c.script(rig.hardware);
        EXPECT_EQ(rig.unlockWithBiometrics(), false);
        EXPECT_EQ(rig.session().state(), State::locked);
        EXPECT_EQ(rig.session().lastError(), c.lastError);
        EXPECT_EQ(rig.session().touchIDEnabled(), c.touchIDEnabledAfter);
        EXPECT_FALSE(rig.session().busy());
    }
}

// Without a slot the callback answers false at once, during the call: busy never changes and
// nothing is queued.
TEST(SessionTouchID, WithoutASlotTheTouchIDUnlockAnswersFalseAtOnce) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    int busyChanges = 0;
    QObject::connect(&session, &VaultSession::busyChanged, [&] { ++busyChanges; });
    std::optional<bool> result;
    session.unlockWithBiometrics([&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    EXPECT_EQ(busyChanges, 0);
    EXPECT_EQ(rig.background.waiting(), 0u);
}

// A wrong password fails before any hardware key is made. With a lock before the work runs, a key
// is made, yet the slot file is never written.
TEST(SessionTouchID, EnablingFailsWithTheTextOfItsCauseAndWritesNothing) {
    const struct {
        const char* name;
        QString password;
        bool lockFirst;
        std::string lastError;
        bool prompted;
    } cases[] = {
        {"wrong password", "not the password", false, "Wrong password or corrupted data.", false},
        {"vault locked meanwhile", typedPassword, true, "The vault is locked.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnlockedRig rig;
        rig.session().enableTouchID(c.password);
        if (c.lockFirst) rig.session().lock();
        rig.background.runAll();
        EXPECT_EQ(rig.session().lastError(), QString::fromStdString(c.lastError));
        EXPECT_FALSE(rig.session().touchIDEnabled());
        EXPECT_FALSE(rig.session().busy());
        EXPECT_FALSE(fs::exists(rig.touchIDSlotFile()));
        EXPECT_EQ(rig.hardware.lastAccessControl().has_value(), c.prompted) << "a hardware key was made";
    }
}

TEST(SessionTouchID, ThisComputerHasNoTouchIDHardware) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    // The system key store finds no Touch ID hardware on this computer, so enabling fails with the
    // "not available" text.
    rig.hardwareKeys = &HardwareKeyStore::system();
    VaultSession& session = rig.start();
    rig.unlock();
    session.enableTouchID(typedPassword);
    rig.background.runAll();
    EXPECT_EQ(session.lastError(), "Touch ID is not available.");
    EXPECT_FALSE(session.touchIDEnabled());
    EXPECT_FALSE(fs::exists(rig.defaultVault() / VaultStore::touchIDSlotFileName));
}

TEST(SessionPassword, AfterAChangeTheNewPasswordOpensTheVaultAndTheOldOneDoesNot) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    rig.enableTouchID();
    std::optional<bool> changed;
    // changePassword() sets busy right away and finishes only once the background queue runs.
    session.changePassword(typedPassword, "a much better passphrase", [&](bool ok) { changed = ok; });
    EXPECT_TRUE(session.busy());
    rig.background.runAll();
    EXPECT_EQ(changed, true);
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(session.state(), State::unlocked) << "a password change does not lock";

    session.lock();
    // The old password no longer unlocks: the session stays locked with the wrong-password text.
    rig.unlock(SessionRig::masterPassword);
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_EQ(session.lastError(), "Wrong password or corrupted data.");
    rig.unlock("a much better passphrase");
    EXPECT_EQ(session.state(), State::unlocked);

    session.lock();
    // After the password change the earlier Touch ID slot still unlocks, which is what the message
    // in the assertion states.
    EXPECT_EQ(rig.unlockWithBiometrics(), true) << "the Touch ID slot wraps the same vault key";
}

TEST(SessionPassword, AWrongOldPasswordChangesNothing) {
    UnlockedRig rig;
    VaultSession& session = rig.session();
    std::optional<bool> changed;
    session.changePassword("not the password", "whatever", [&](bool ok) { changed = ok; });
    rig.background.runAll();
    // A wrong old password answers false, reports the wrong-password text and leaves the master
    // password as it was; the unlock below proves it.
    EXPECT_EQ(changed, false);
    EXPECT_EQ(session.lastError(), "Wrong password or corrupted data.");
    EXPECT_FALSE(session.busy());

    session.lock();
    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked);
}

TEST(SessionPassword, WithoutAVaultNothingHappens) {
    SessionRig rig;
    VaultSession& session = rig.start();
    std::optional<bool> changed;
    // With no vault, changePassword() answers false during the call, and neither method sets busy
    // or queues work.
    session.changePassword("a", "b", [&](bool ok) { changed = ok; });
    session.enableTouchID("a");
    EXPECT_EQ(changed, false);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(rig.background.waiting(), 0u);
}
