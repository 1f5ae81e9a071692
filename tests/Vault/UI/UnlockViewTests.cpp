// The lock and create screen over a real session and real vault folders (SessionRig: cheap key derivation,
// background work run by the test, Touch ID over the software key store).

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "SessionRig.h"
#include "Settings/RemoteDraft.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Theme/BusyIndicator.h"
#include "UI/Theme/Card.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/ConnectVaultSheet.h"
#include "UI/Unlock/UnlockStatus.h"
#include "UI/Unlock/UnlockView.h"

using namespace drovane;
using State = VaultSession::State;
namespace fs = std::filesystem;

namespace {

// Drives UnlockView by keys and clicks over a SessionRig session, on its two faces: create when
// the default workspace has no vault, lock when one exists. Background work only queues in
// rig.background, so a test can inspect the busy state (spinner, disabled main button, queued
// count) before runAll finishes it. The LockScreen fixture owns the rig and the view, and show
// rebuilds the view with optional hooks for the connect sheet, workspace strip or update button.
// The renderings test draws both faces light and dark and measures contrast and placement.
const QString masterPassword = QString::fromStdString(test::SessionRig::masterPassword);
const QString wrongPassword = QStringLiteral("not the password");

// Hints and errors signal orange, grey or red through this palette colour, which is what the tests
// compare.
QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class LockScreen : public ::testing::Test {
  protected:
    // A session over the default workspace, with a locked vault there when `withVault`.
    VaultSession& start(bool withVault) {
        // The vault is made before the session starts, so start(true) shows the lock face and
        // start(false) the create face.
        if (withVault) rig.makeVault(rig.defaultVault());
        return rig.start();
    }
    // A locked vault with a Touch ID slot.
    VaultSession& startWithTouchID() {
        VaultSession& session = start(true);
        // The vault is unlocked for enabling, and enabling runs as background work, so
        // touchIDEnabled holds only after runAll; lock then returns to a locked vault that keeps
        // its slot.
        rig.unlock();
        session.enableTouchID(masterPassword);
        rig.background.runAll();
        EXPECT_TRUE(session.touchIDEnabled());
        session.lock();
        return session;
    }
    UnlockView& show(UnlockView::Hooks hooks = {}) {
        // The new view is built before the old one is destroyed, so a reference returned by an
        // earlier call must not be used after a later call.
        view = std::make_unique<UnlockView>(rig.session(), std::move(hooks));
        view->resize(1040, 680);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), drovane::test::waitBoundMilliseconds));
        return *view;
    }
    // Typing goes through key clicks on the inner field, so the view updates its hint and buttons
    // as it would for real input.
    void type(PasswordInput* input, const QString& text) { QTest::keyClicks(input->field(), text); }
    void pressReturn(QWidget* target) { QTest::keyClick(target, Qt::Key_Return); }
    bool showsError(const QString& text) const {
        const QLabel* error = view->status()->errorLabel();
        // An error counts as shown only when it is visible, carries exactly the text as its
        // accessible name, and is painted in the theme's red. The accessible name is compared
        // because the displayed text may be cut short, as ALongErrorTakesAtMostTwoLines shows.
        return error->isVisible() && error->accessibleName() == text && textColour(error) == Theme::red();
    }

    test::SessionRig rig;
    std::unique_ptr<UnlockView> view;
};

}  // namespace

TEST_F(LockScreen, TheCreateFaceFollowsItsHintsAndCreatesOnlyAValidForm) {
    start(false);
    UnlockView& screen = show();
    EXPECT_EQ(screen.face(), UnlockForm::Face::create);
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Create the vault for \u201CPersonal\u201D"));
    EXPECT_TRUE(screen.warningLabel()->isVisible());
    EXPECT_TRUE(screen.confirmInput()->isVisible());
    EXPECT_TRUE(screen.connectButton()->isVisible());
    EXPECT_FALSE(screen.touchIDButton()->isVisible());
    EXPECT_EQ(screen.mainButton()->title(), QStringLiteral("Create vault"));
    EXPECT_EQ(screen.mainButton()->icon(), Codicon::add);

    const QColor orange = Theme::orange(), grey = Theme::secondary();
    // Each step fills both fields afresh and expects the hint, its colour and whether creating is
    // allowed. For example, 7 characters give "Too short: 7 of 8 characters." in orange, and a
    // confirm typed without a password gets the length hint in orange rather than grey.
    const struct {
        QString password, confirm;
        QString hint;
        QColor colour;
        bool enabled;
    } steps[] = {
        {{}, {}, QStringLiteral("At least 8 characters. Use the eye to check what you typed."), grey, false},
        {QStringLiteral("1234567"), {}, QStringLiteral("Too short: 7 of 8 characters."), orange, false},
        {QStringLiteral("12345678"), {}, QStringLiteral("Type it again to confirm."), grey, false},
        {QStringLiteral("12345678"), QStringLiteral("1234567"), QStringLiteral("The two passwords do not match."),
         orange, false},
        {QStringLiteral("12345678"), QStringLiteral("12345678"), QStringLiteral("Looks good."), grey, true},
        {{},
         QStringLiteral("12345678"),
         QStringLiteral("At least 8 characters. Use the eye to check what you typed."),
         orange,
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.hint.toStdString() + " / " + step.password.toStdString());
        // Clearing both fields first keeps each step independent of the one before.
        screen.passwordInput()->field()->clear();
        screen.confirmInput()->field()->clear();
        type(screen.passwordInput(), step.password);
        type(screen.confirmInput(), step.confirm);
        EXPECT_EQ(screen.hintLabel()->text(), step.hint);
        EXPECT_EQ(textColour(screen.hintLabel()), step.colour);
        EXPECT_EQ(screen.mainButton()->isEnabled(), step.enabled);
        // Return with an invalid form starts nothing.
        pressReturn(screen.confirmInput()->field());
        // Return queues exactly one creation only when the form is valid. The loop stops there,
        // since that job is now waiting and later steps would run with it pending.
        EXPECT_EQ(rig.background.waiting(), step.enabled ? 1u : 0u);
        if (step.enabled) break;
    }
}

TEST_F(LockScreen, CreatingAVaultShowsProgressThenUnlocksAndEmptiesTheForm) {
    VaultSession& session = start(false);
    UnlockView& screen = show();
    // A stale error set before submitting checks that submitting clears it.
    session.setLastError(QStringLiteral("an older failure"));
    type(screen.passwordInput(), masterPassword);
    type(screen.confirmInput(), masterPassword);
    // Revealing here lets the end check that a finished creation turns the reveal back off.
    screen.revealed()->setValue(true);

    pressReturn(screen.confirmInput()->field());
    EXPECT_FALSE(session.lastError()) << "cleared as the form is submitted";
    // Until runAll the creation only waits in the queue: the session is busy, the spinner shows
    // and the main button is off, while connect stays usable.
    EXPECT_TRUE(session.busy());
    EXPECT_TRUE(screen.status()->indicator()->isVisible());
    EXPECT_FALSE(screen.mainButton()->isEnabled());
    EXPECT_TRUE(screen.connectButton()->isEnabled());
    // A second Return while the first creation runs starts nothing more, in a field or anywhere on the screen.
    pressReturn(screen.passwordInput()->field());
    pressReturn(&screen);
    EXPECT_EQ(rig.background.waiting(), 1u);

    // Running the job creates the vault folder and unlocks, after which both fields and the reveal
    // are reset and the spinner hides.
    rig.background.runAll();
    EXPECT_EQ(session.state(), State::unlocked);
    EXPECT_FALSE(session.lastError());
    EXPECT_TRUE(fs::exists(rig.defaultVault()));
    EXPECT_TRUE(screen.passwordInput()->text().isEmpty());
    EXPECT_TRUE(screen.confirmInput()->text().isEmpty());
    EXPECT_FALSE(screen.revealed()->value());
    EXPECT_FALSE(screen.status()->indicator()->isVisible());

    // The new vault opens with the password of the first field.
    session.lock();
    // The rig unlocks with masterPassword, so this succeeds only if the vault was made with what
    // the first field held.
    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked);
}

TEST_F(LockScreen, AWrongPasswordShowsTheSessionsTextInRedAndKeepsWhatWasTyped) {
    VaultSession& session = start(true);
    UnlockView& screen = show();
    // The lock face hides everything the create face needs (warning, confirm, hint, connect), and
    // its main button starts disabled while the field is empty.
    EXPECT_EQ(screen.face(), UnlockForm::Face::lock);
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Personal is locked"));
    EXPECT_FALSE(screen.warningLabel()->isVisible());
    EXPECT_FALSE(screen.confirmInput()->isVisible());
    EXPECT_FALSE(screen.hintLabel()->isVisible());
    EXPECT_FALSE(screen.connectButton()->isVisible());
    EXPECT_EQ(screen.mainButton()->title(), QStringLiteral("Unlock"));
    EXPECT_EQ(screen.mainButton()->icon(), Codicon::unlock);
    EXPECT_FALSE(screen.mainButton()->isEnabled());
    pressReturn(screen.passwordInput()->field());
    EXPECT_EQ(rig.background.waiting(), 0u) << "an empty field unlocks nothing";

    type(screen.passwordInput(), wrongPassword);
    EXPECT_TRUE(screen.mainButton()->isEnabled());
    QTest::mouseClick(screen.mainButton(), Qt::LeftButton);
    // The click only queues the attempt; runAll performs it, and the failure comes back to the
    // view as the session's error text.
    rig.background.runAll();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_TRUE(showsError(QStringLiteral("Wrong password or corrupted data.")));
    // The wrong password stays in the field for correction, unlike a success, which empties it.
    EXPECT_EQ(screen.passwordInput()->text(), wrongPassword);

    // While the next attempt runs the spinner stands in for the error.
    screen.passwordInput()->setText(masterPassword);
    pressReturn(screen.passwordInput()->field());
    EXPECT_TRUE(screen.status()->indicator()->isVisible());
    EXPECT_FALSE(screen.status()->errorLabel()->isVisible());
    rig.background.runAll();
    EXPECT_EQ(session.state(), State::unlocked);
    EXPECT_FALSE(session.lastError());
    EXPECT_TRUE(screen.passwordInput()->text().isEmpty());
}

TEST_F(LockScreen, ALongErrorTakesAtMostTwoLines) {
    VaultSession& session = start(true);
    UnlockView& screen = show();
    // "rename: " plus 12 copies of a 24-character path gives 296 characters with no spaces after
    // the prefix, so the label has to cut the text.
    const QString longText =
        QStringLiteral("rename: ") + QString(QStringLiteral("/a/very/long/folder/name")).repeated(12);
    session.setLastError(longText);
    const QLabel* error = screen.status()->errorLabel();
    EXPECT_TRUE(showsError(longText));
    // The shown text has exactly one line break and ends in an ellipsis, while showsError still
    // matches the full text through the accessible name.
    EXPECT_EQ(error->text().count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(error->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(test::showsAllText(error));
}

TEST_F(LockScreen, TheScreenStartsOneTouchIDAttemptAndTheButtonMore) {
    VaultSession& session = startWithTouchID();
    // Every Touch ID prompt will be answered as cancelled by the user.
    rig.hardware.answerPrompts(
        HardwareKeyError(HardwareKeyError::Domain::localAuthentication, HardwareKeyError::userCancel, "cancel"));
    UnlockView& screen = show();
    // Showing the view starts one attempt on its own, so the button stays disabled while that
    // single job waits.
    EXPECT_TRUE(screen.triedBiometrics());
    EXPECT_TRUE(screen.touchIDButton()->isVisible());
    EXPECT_FALSE(screen.touchIDButton()->isEnabled()) << "busy with the attempt";
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();
    EXPECT_EQ(rig.hardware.prompts().size(), 1u);
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_FALSE(screen.status()->errorLabel()->isVisible()) << "a cancelled prompt says nothing";

    // Shown again: no second attempt of its own.
    screen.hide();
    screen.show();
    EXPECT_EQ(rig.background.waiting(), 0u);

    // With no error, the next prompt succeeds, so the button's attempt unlocks. Two prompts in all
    // confirm that the first show started exactly one.
    rig.hardware.answerPrompts(std::nullopt);
    QTest::mouseClick(screen.touchIDButton(), Qt::LeftButton);
    rig.background.runAll();
    EXPECT_EQ(rig.hardware.prompts().size(), 2u);
    EXPECT_EQ(session.state(), State::unlocked);
}

TEST_F(LockScreen, TouchIDIsOfferedOnlyWithASlotOnAComputerThatCanPrompt) {
    VaultSession& session = startWithTouchID();
    // With the slot present but no hardware able to prompt, nothing is shown and no attempt is
    // queued.
    rig.hardware.setAvailable(false);
    EXPECT_FALSE(session.touchIDAvailable());
    UnlockView& screen = show();
    EXPECT_FALSE(screen.touchIDButton()->isVisible());
    EXPECT_FALSE(screen.triedBiometrics());
    EXPECT_EQ(rig.background.waiting(), 0u);

    // Without a slot, hardware or not, there is nothing to offer.
    test::SessionRig plain;
    plain.makeVault(plain.defaultVault());
    VaultSession& withoutSlot = plain.start();
    // Hardware is available here, so the hidden button comes from the missing slot alone.
    EXPECT_TRUE(withoutSlot.touchIDAvailable());
    UnlockView other(withoutSlot);
    other.show();
    EXPECT_FALSE(other.touchIDButton()->isVisible());
    EXPECT_EQ(plain.background.waiting(), 0u);
}

TEST_F(LockScreen, SwitchingWorkspaceEmptiesTheFieldsAndTurnsTheFace) {
    VaultSession& session = start(true);
    UnlockView& screen = show();
    type(screen.passwordInput(), wrongPassword);
    screen.revealed()->setValue(true);

    // Adding a workspace switches the screen to it. The new workspace has no vault, so the face
    // turns to create, and the old face's typing and reveal are dropped.
    ASSERT_TRUE(session.addWorkspace(QStringLiteral("Work"), QStringLiteral("briefcase"), QStringLiteral("green")));
    EXPECT_EQ(screen.face(), UnlockForm::Face::create);
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Create the vault for \u201CWork\u201D"));
    EXPECT_TRUE(screen.passwordInput()->text().isEmpty());
    EXPECT_FALSE(screen.revealed()->value());
    // The echo mode going back to Password shows the reveal was applied to the field, not only
    // reset as a value.
    EXPECT_EQ(screen.passwordInput()->field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(screen.confirmInput()->isVisible());
}

TEST_F(LockScreen, ConnectOpensTheSheetAndClosingItLeavesTheCreateFace) {
    start(false);
    UnlockView& screen = show();
    type(screen.passwordInput(), QStringLiteral("12345"));
    // It names every kind of remote the sheet offers.
    const QString tip = screen.connectButton()->toolTip();
    EXPECT_EQ(tip, QStringLiteral(
                       "Download a vault from a synced folder, GitHub, Git (SSH), WebDAV or S3-compatible storage"));
    // Every backend title except off must appear in the tooltip, so a backend added without
    // updating the text fails here.
    for (const RemoteDraft::Backend backend : RemoteDraft::allBackends)
        if (backend != RemoteDraft::Backend::off)
            EXPECT_TRUE(tip.contains(RemoteDraft::title(backend), Qt::CaseInsensitive))
                << RemoteDraft::title(backend).toStdString();

    QTest::mouseClick(screen.connectButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.isConnecting());
    auto* sheet = qobject_cast<ConnectVaultSheet*>(screen.connectSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Cancelling keeps the create face and what was typed.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.isConnecting());
    EXPECT_EQ(screen.face(), UnlockForm::Face::create);
    EXPECT_EQ(screen.passwordInput()->text(), QStringLiteral("12345"));

    // Another sheet comes in through the hook, made afresh each time.
    int made = 0;
    UnlockView::Hooks hooks;
    // The hook receives the session and the parent. Counting calls checks that each click makes a
    // new sheet rather than reusing the accepted one.
    hooks.makeConnectSheet = [&](VaultSession&, QWidget* parent) {
        ++made;
        return new QDialog(parent);
    };
    UnlockView& hooked = show(hooks);
    QTest::mouseClick(hooked.connectButton(), Qt::LeftButton);
    ASSERT_TRUE(hooked.isConnecting());
    // Accepting ends connecting just as cancelling does.
    hooked.connectSheet()->accept();
    EXPECT_FALSE(hooked.isConnecting());
    QTest::mouseClick(hooked.connectButton(), Qt::LeftButton);
    EXPECT_EQ(made, 2);
}

TEST_F(LockScreen, NeighbouringViewsComeThroughHooksElseOwnViewsStand) {
    VaultSession& session = start(true);
    UnlockView& plain = show();
    auto* strip = qobject_cast<WorkspaceStrip*>(plain.workspaceStrip());
    ASSERT_NE(strip, nullptr);
    // One workspace gives 64 * 2 + 16 = 144 pixels and two give 64 * 3 + 16 * 2 = 224, so each
    // workspace adds one 64-pixel column and one 16-pixel gap.
    EXPECT_EQ(strip->size(), QSize(64 * 2 + 16, strip->height()));
    ASSERT_EQ(strip->tiles().size(), 1u);
    // The first tile's top sits at stripTop in view coordinates, and the strip's middle lies on
    // the view's vertical centre line.
    EXPECT_EQ(strip->tiles()[0]->mapTo(&plain, strip->tiles()[0]->tileRect().topLeft().toPoint()).y(),
              UnlockView::stripTop);
    EXPECT_EQ(strip->mapTo(&plain, QPoint(strip->width() / 2, 0)).x(), plain.width() / 2);
    session.addWorkspace(QStringLiteral("Work"), {}, {});
    EXPECT_EQ(strip->width(), 64 * 3 + 16 * 2) << "a column more for the new workspace";

    QWidget* ownStrip = nullptr;
    QWidget* updateButton = nullptr;
    UnlockView::Hooks hooks;
    // Hooks may return any widget. The update button's bottom-left corner must land cornerPadding
    // in from the view's bottom-left.
    hooks.makeWorkspaceStrip = [&](VaultSession&) { return ownStrip = new QLabel("strip"); };
    hooks.makeUpdateButton = [&] { return updateButton = new QLabel("update"); };
    UnlockView& hooked = show(hooks);
    EXPECT_EQ(hooked.workspaceStrip(), ownStrip);
    const QPoint corner = updateButton->mapTo(&hooked, QPoint(0, updateButton->height()));
    EXPECT_EQ(corner, QPoint(UnlockView::cornerPadding, hooked.height() - UnlockView::cornerPadding));
}

TEST(LockScreenRenderings, LockAndCreateScreens) {
    for (bool dark : {false, true}) {
        // Appearance is global, so it is set back to light after the loop for later tests.
        test::useAppearance(dark);
        const QString appearance = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (bool withVault : {true, false}) {
            SCOPED_TRACE((withVault ? "lock" : "create") + appearance.toStdString());
            test::SessionRig rig;
            if (withVault) rig.makeVault(rig.defaultVault());
            VaultSession& session = rig.start();
            UnlockView screen(session);
            screen.resize(760, 680);
            screen.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, drovane::test::waitBoundMilliseconds));
            // The lock face is drawn after a failed attempt so its red error shows; the create
            // face is drawn with 7 characters so the too-short hint shows.
            if (withVault) {
                QTest::keyClicks(screen.passwordInput()->field(), wrongPassword);
                QTest::keyClick(screen.passwordInput()->field(), Qt::Key_Return);
                rig.background.runAll();
            } else {
                QTest::keyClicks(screen.passwordInput()->field(), QStringLiteral("1234567"));
            }
            const QString name =
                (withVault ? QStringLiteral("lock-screen") : QStringLiteral("create-screen")) + appearance;
            const QImage picture = test::render(&screen, name);
            test::expectEveryLabelShowsItsText(&screen);
            // The card keeps 320 pixels at this 760-wide window, and the title is centred to
            // within one pixel.
            EXPECT_EQ(screen.passwordCard()->width(), 320);
            const QRect title(screen.titleLabel()->mapTo(&screen, QPoint()), screen.titleLabel()->size());
            EXPECT_LE(std::abs(title.center().x() - screen.width() / 2), 1);
            // The title must reach a contrast above 7 against the canvas, while the smaller
            // message need only exceed 1.8.
            EXPECT_GT(test::strongestContrast(picture, title, Theme::canvas()), 7) << "the title stands out";
            QLabel* message = withVault ? screen.status()->errorLabel() : screen.hintLabel();
            const QRect messageArea(message->mapTo(&screen, QPoint()), message->size());
            EXPECT_GT(test::strongestContrast(picture, messageArea, Theme::canvas()), 1.8) << "the message shows";
            const QRect strip(screen.workspaceStrip()->mapTo(&screen, QPoint()), screen.workspaceStrip()->size());
            // The title's parent column must start below the strip's bottom edge, so the two never
            // overlap.
            const int columnTop = screen.titleLabel()->parentWidget()->mapTo(&screen, QPoint()).y();
            EXPECT_LT(strip.bottom(), columnTop) << "the column clears the strip";

            // The next step: unlocking with the right password (busy: the spinner stands in for the error), or a
            // create form ready to go.
            screen.passwordInput()->setText(masterPassword);
            if (withVault) {
                QTest::keyClick(screen.passwordInput()->field(), Qt::Key_Return);
                EXPECT_TRUE(screen.status()->indicator()->isVisible());
                EXPECT_FALSE(screen.mainButton()->isEnabled());
            } else {
                screen.confirmInput()->setText(masterPassword);
                EXPECT_EQ(screen.hintLabel()->text(), QStringLiteral("Looks good."));
                EXPECT_TRUE(screen.mainButton()->isEnabled());
            }
            const QImage next = test::render(
                &screen,
                (withVault ? QStringLiteral("lock-screen-busy") : QStringLiteral("create-screen-ready")) + appearance);
            const QRect status(screen.status()->mapTo(&screen, QPoint()), screen.status()->size());
            if (withVault) {
                // On the lock face the spinner must stand out at contrast above 1.5 while the
                // unlock waits.
                EXPECT_GT(test::strongestContrast(next, status, Theme::canvas()), 1.5) << "the spinner shows";
            }
            // Draining the queued unlock leaves no job waiting when the rig and screen go out of
            // scope at the end of this iteration.
            rig.background.runAll();
        }
    }
    test::useAppearance(false);
}
