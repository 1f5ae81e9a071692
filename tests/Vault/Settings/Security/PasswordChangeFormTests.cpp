// The master-password change as the Security page runs it, over a real vault: a success empties the three fields,
// confirms, and the new password unlocks; a failure keeps the fields and the session says why; nothing starts while
// the texts do not allow it or a key operation runs.

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "Settings/PasswordChangeForm.h"

using namespace drovane;
using State = VaultSession::State;

namespace {

class PasswordChange : public ::testing::Test {
  protected:
    void fill(const QString& old, const QString& newPassword, const QString& confirmation) {
        form.setOldPassword(old);
        form.setNewPassword(newPassword);
        form.setConfirmation(confirmation);
    }

    test::SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    PasswordChangeForm form{session};
};

const QString newPassword = QStringLiteral("a much better passphrase");

}  // namespace

TEST_F(PasswordChange, ASuccessEmptiesTheFieldsConfirmsAndTheNewPasswordUnlocks) {
    fill(QString::fromStdString(test::SessionRig::masterPassword), newPassword, newPassword);
    ASSERT_TRUE(form.canSubmit());
    form.submit();
    EXPECT_TRUE(session.busy());
    EXPECT_FALSE(form.canSubmit()) << "no second change while one runs";
    rig.background.runAll();

    EXPECT_EQ(form.message(), "Password changed.");
    EXPECT_EQ(form.oldPassword(), "");
    EXPECT_EQ(form.newPassword(), "");
    EXPECT_EQ(form.confirmation(), "");
    EXPECT_EQ(form.hint(), "At least 8 characters");
    EXPECT_FALSE(session.lastError());

    session.lock();
    rig.unlock(test::SessionRig::masterPassword);
    EXPECT_EQ(session.state(), State::locked) << "the old password no longer opens it";
    rig.unlock(newPassword.toStdString());
    EXPECT_EQ(session.state(), State::unlocked);
}

TEST_F(PasswordChange, AWrongCurrentPasswordKeepsTheFieldsForAnotherTry) {
    fill("not the password", newPassword, newPassword);
    form.submit();
    rig.background.runAll();
    EXPECT_EQ(session.lastError(), "Wrong password or corrupted data.");
    EXPECT_EQ(form.oldPassword(), "not the password");
    EXPECT_EQ(form.newPassword(), newPassword);
    EXPECT_EQ(form.confirmation(), newPassword);
    EXPECT_EQ(form.message(), "");
    EXPECT_TRUE(form.canSubmit());

    session.lock();
    rig.unlock(test::SessionRig::masterPassword);
    EXPECT_EQ(session.state(), State::unlocked) << "the password is unchanged";
}

TEST_F(PasswordChange, SubmitStartsNothingWhileTheTextsDoNotAllowIt) {
    fill(QString::fromStdString(test::SessionRig::masterPassword), newPassword, "a much better passphrasE");
    form.submit();
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(rig.background.waiting(), 0u);
}
