// The panel's widgets over a real vault, on an X server without a window manager: what the faces show, the keys of
// the search field, the master-password field, and renderings of each face in both appearances.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "AppTest.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccess/VaultQuickAccessActions.h"
#include "QuickAccessDoubles.h"
#include "QuickAccessItems.h"
#include "SessionRig.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Glass/GlassSurface.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/KeyHint.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Theme/BusyIndicator.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane {
namespace {

class QuickAccessPanelTest : public testing::Test {
  protected:
    void SetUp() override {
        rig.settings.setAutoTypeEnabled(true);
        quickAccess.workspace.frontmost = test::application("debian-xterm.desktop", "XTerm");
    }

    void unlockWithItems() {
        rig.unlock();
        test::addItems(
            rig.session(),
            {{.title = "Server root", .username = "root", .bundleIDs = {"debian-xterm.desktop"}, .favorite = true},
             {.title = "GitHub",
              .username = "octo",
              .fields = {{"password", "pw-GitHub"}, {"totpSeed", "JBSWY3DPEHPK3PXP"}},
              .favorite = true,
              .age = 10},
             {.title = "Stripe live key",
              .type = ItemType::apiKey,
              .username = std::nullopt,
              .fields = {{"apiKey", "sk_live_1"}},
              .age = 20},
             {.title = "Deploy key", .type = ItemType::sshKey, .username = "deploy", .age = 30}});
    }

    // A face on the card's surface, as the panel shows it, for the renderings.
    QWidget* onCard(QWidget* face) {
        face->setFixedWidth(QuickAccessPanel::cardWidth);
        return new GlassSurface(QuickAccessPanel::radius, false, face);
    }

    QuickAccessPanel& panel() { return quickAccess.panel(); }
    QuickAccessSearchFace& search() { return *panel().searchFace(); }
    QuickAccessModel& model() { return quickAccess.model(); }

    test::SessionRig rig;
    test::QuickAccessRig quickAccess{test::startedWithDefaultVault(rig)};
};

TEST_F(QuickAccessPanelTest, TheSearchFaceShowsTheResultsForTheApplicationInFront) {
    unlockWithItems();
    quickAccess.controller.show();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(search().isVisible());
    EXPECT_EQ(search().field()->placeholderText(), "Items for XTerm");
    EXPECT_EQ(search().capsule()->text(), "XTerm");
    ASSERT_EQ(search().rows().size(), 4u);
    EXPECT_EQ(search().rows()[0]->item().title, "Server root");
    EXPECT_TRUE(search().rows()[0]->isSelected());
    EXPECT_FALSE(search().rows()[1]->isSelected());
    EXPECT_EQ(search().rows()[1]->detailLine(), "octo · github.example.com");

    std::vector<QString> labels;
    for (KeyHint* hint : search().hints()) labels.push_back(hint->keyText() + " " + hint->label());
    // Only the copies the selected item offers: the server's login has no one-time code.
    EXPECT_EQ(labels, (std::vector<QString>{"Return copy password", "Ctrl+Return copy username",
                                            "Shift+Return type into XTerm", "Alt+Return type username",
                                            "Esc close"}));
    model().setQuery("github");
    labels.clear();
    for (KeyHint* hint : search().hints()) labels.push_back(hint->keyText() + " " + hint->label());
    EXPECT_EQ(labels, (std::vector<QString>{"Return copy password", "Ctrl+Return copy username",
                                            "Meta+Return copy one-time code", "Shift+Return type into XTerm",
                                            "Alt+Return type username", "Esc close"}));
    // Without auto-type the typing hints go; an API key without a user name offers neither copy.
    rig.settings.setAutoTypeEnabled(false);
    model().setQuery("stripe");
    EXPECT_EQ(search().hints().size(), 2u);
    EXPECT_EQ(search().hints()[0]->label(), "copy API key");

    model().setQuery("nothing like it");
    EXPECT_TRUE(search().rows().empty());
    EXPECT_TRUE(search().emptyLabel()->isVisible());
    EXPECT_EQ(search().emptyLabel()->text(), "No matches");
    panel().hide();
}

TEST_F(QuickAccessPanelTest, TheCardsHeightFollowsItsRowsAndItsPartsKeepTheirOwn) {
    unlockWithItems();
    quickAccess.controller.show();
    ASSERT_EQ(search().rows().size(), 4u);
    panel().activateWindow();
    QWidget* header = search().field()->parentWidget();
    // The height the contents ask for at the card's width (the footer's hints wrap).
    const auto wanted = [&] { return panel().surface()->heightForWidth(QuickAccessPanel::cardWidth); };
    // The card has taken the height its contents ask for now; on a busy machine that may take several turns of the
    // event loop, each with a card that fits its surface.
    const auto settled = [&] {
        QCoreApplication::processEvents();
        return panel().cardGeometry().height() == panel().surface()->height() &&
               panel().cardGeometry().height() == wanted();
    };
    ASSERT_TRUE(test::waitUntil(settled));
    const int headerHeight = header->height();
    const int fullHeight = panel().cardGeometry().height();
    const int rowHeight = search().rows()[0]->height();

    // One result: the card shrinks by the three rows it no longer shows; the search row keeps its height.
    ASSERT_TRUE(panel().isVisible());
    model().setQuery("stripe");
    ASSERT_EQ(search().rows().size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return settled() && panel().cardGeometry().height() < fullHeight; }));
    EXPECT_EQ(header->height(), headerHeight);
    EXPECT_LE(panel().cardGeometry().height(), fullHeight - 3 * rowHeight);
    EXPECT_EQ(panel().cardGeometry().height(), wanted());

    // And grows again with them.
    model().setQuery("");
    ASSERT_TRUE(test::waitUntil([&] { return settled() && panel().cardGeometry().height() == fullHeight; }));
    EXPECT_EQ(header->height(), headerHeight);
    panel().hide();
}

TEST_F(QuickAccessPanelTest, KeysInTheSearchFieldMoveTheSelectionAndCopy) {
    unlockWithItems();
    quickAccess.controller.show();
    QLineEdit* field = search().field();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(model().selectedItem()->title, "GitHub");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(quickAccess.clipboardAccess.text, "octo");
    EXPECT_EQ(search().message()->text(), "Copied from GitHub");
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(quickAccess.clipboardAccess.text, "pw-Server root");
    rig.time.advance(QuickAccessModel::closeDelay);
    EXPECT_FALSE(panel().isVisible());

    // The pointer moving over a row selects it; a click copies that row's secret, whichever was selected.
    quickAccess.controller.show();
    QuickAccessRow* last = search().rows()[3];
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), last->mapToGlobal(QPointF(20, 10)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(last, &move);
    EXPECT_EQ(model().selectedItem()->title, "Deploy key");
    QTest::mouseClick(search().rows()[2], Qt::LeftButton);
    EXPECT_EQ(quickAccess.clipboardAccess.text, "sk_live_1");
    panel().hide();
}

TEST_F(QuickAccessPanelTest, TheLockedFaceKeepsAWrongPasswordWithItsErrorAndHidingEmptiesTheField) {
    quickAccess.controller.show();
    QuickAccessLockedFace* locked = panel().lockedFace();
    ASSERT_TRUE(locked->isVisible());
    EXPECT_FALSE(search().isVisible());
    EXPECT_FALSE(locked->touchIDButton()->isVisible());
    EXPECT_EQ(locked->field()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(locked->field(), "wrong");
    QTest::keyClick(locked->field(), Qt::Key_Return);
    EXPECT_TRUE(locked->busyIndicator()->isVisible());
    rig.background.runAll();
    EXPECT_FALSE(locked->busyIndicator()->isVisible());
    EXPECT_EQ(locked->field()->text(), "wrong");
    EXPECT_TRUE(locked->error()->isVisible());
    EXPECT_EQ(locked->error()->text(), "Wrong password or corrupted data.");

    panel().hide();
    EXPECT_EQ(locked->field()->text(), "");
    EXPECT_FALSE(locked->field()->isUndoAvailable());
    EXPECT_EQ(model().password(), "");

    quickAccess.controller.show();
    QTest::keyClicks(locked->field(), QString::fromStdString(test::SessionRig::masterPassword));
    QTest::keyClick(locked->field(), Qt::Key_Return);
    rig.background.runAll();
    rig.time.runDue();
    EXPECT_TRUE(search().isVisible());
    EXPECT_FALSE(locked->isVisible());
    EXPECT_EQ(locked->field()->text(), "");
    panel().hide();
}

// The keyboard leaves the panel for a moment while the hot key's grab ends or the window manager finishes an earlier
// activation; only a window that keeps it hides the panel.
TEST_F(QuickAccessPanelTest, APanelHidesOnlyWhenAnotherWindowKeepsTheKeyboard) {
    QWidget other;
    other.show();
    quickAccess.controller.show();
    // The X server's focus has reached the panel: no activation of it is still on its way.
    ASSERT_TRUE(test::waitUntil([&] { return panel().isActiveWindow(); }));

    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&panel());
    ASSERT_TRUE(test::waitUntilAtRest(&panel()));  // a hiding still pending would have come
    EXPECT_TRUE(panel().isVisible());

    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return !panel().isVisible(); }));
}

TEST_F(QuickAccessPanelTest, RenderingsOfEachFace) {
    unlockWithItems();
    quickAccess.controller.show();
    const auto expectText = [](QWidget* content, const QImage& picture, const QRect& area, bool) {
        EXPECT_TRUE(test::showsSomething(picture.copy(area)));
        test::expectEveryLabelShowsItsText(content);
    };
    test::renderBothAppearances(
        QStringLiteral("quick-access-results"), [&] { return onCard(new QuickAccessSearchFace(model())); }, expectText);

    model().pressReturn(Qt::NoModifier);
    test::renderBothAppearances(
        QStringLiteral("quick-access-confirmation"), [&] { return onCard(new QuickAccessSearchFace(model())); },
        expectText);

    quickAccess.controller.show();
    model().pressReturn(Qt::MetaModifier);
    test::renderBothAppearances(
        QStringLiteral("quick-access-no-code"), [&] { return onCard(new QuickAccessSearchFace(model())); }, expectText);

    quickAccess.controller.show();
    model().setQuery(QStringLiteral("nothing like it"));
    test::renderBothAppearances(
        QStringLiteral("quick-access-empty"), [&] { return onCard(new QuickAccessSearchFace(model())); }, expectText);

    panel().hide();
    rig.session().lock();
    quickAccess.controller.show();
    model().setPassword(QStringLiteral("wrong"));
    model().submitPassword();
    rig.background.runAll();
    test::renderBothAppearances(
        QStringLiteral("quick-access-locked"), [&] { return onCard(new QuickAccessLockedFace(model())); }, expectText);
    panel().hide();
}

// Before the first vault the locked face says so and where to make one, with the way there under the keyboard.
TEST(QuickAccessPanelWithoutAVault, SaysThereIsNoVaultYetAndOpensTheMainWindow) {
    test::SessionRig rig;
    rig.start();
    ASSERT_EQ(rig.session().state(), VaultSession::State::noVault);
    int opened = 0;
    test::QuickAccessRig quickAccess{rig, [&] { ++opened; }};
    QuickAccessPanel& panel = quickAccess.panel();
    QuickAccessLockedFace* locked = panel.lockedFace();
    quickAccess.controller.show();
    ASSERT_TRUE(locked->isVisible());
    EXPECT_TRUE(locked->showsNoVault());
    EXPECT_FALSE(locked->field()->isVisible()) << "no master password to type";
    EXPECT_TRUE(locked->noVaultTitle()->isVisible());
    EXPECT_EQ(locked->noVaultTitle()->text(), "No vault yet");
    EXPECT_EQ(locked->noVaultMessage()->text(), "Create one, or connect one you already have, in the main window.");
    EXPECT_EQ(locked->openMainWindowButton()->title(), "Open Drovane");
    EXPECT_TRUE(locked->openMainWindowButton()->isVisible());
    EXPECT_EQ(locked->focusTarget(), locked->openMainWindowButton());
    EXPECT_TRUE(test::waitUntil([&] { return locked->openMainWindowButton()->hasFocus(); }));
    test::expectEveryLabelShowsItsText(locked);

    test::renderBothAppearances(
        QStringLiteral("quick-access-no-vault"),
        [&] {
            auto* face = new QuickAccessLockedFace(quickAccess.model());
            face->setFixedWidth(QuickAccessPanel::cardWidth);
            return new GlassSurface(QuickAccessPanel::radius, false, face);
        },
        [](QWidget* content, const QImage& picture, const QRect& area, bool) {
            EXPECT_TRUE(test::showsSomething(picture.copy(area)));
            test::expectEveryLabelShowsItsText(content);
        });

    QTest::mouseClick(locked->openMainWindowButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(panel.isVisible()) << "the panel makes way for the main window";
}

}  // namespace
}  // namespace drovane
