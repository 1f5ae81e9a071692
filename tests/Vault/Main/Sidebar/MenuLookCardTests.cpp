/*
 * Exercises the card that edits a sidebar entry's icon and colour, and the editor that opens that
 * card in the shared popup panel. The fixture supplies `looks` and `rig.settings`. Picks go
 * through `looks`, which saves JSON under menuLooksKey only for entries that differ from their
 * default. The reset button shows only while the entry's look differs from its default. The
 * preview's pulse counter goes up on each pick, on reset and on a change to any entry.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "AppTest.h"
#include "SidebarFixture.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Look/StylePicker.h"
#include "UI/Main/MenuLookCard.h"
#include "UI/Main/MenuLookEditor.h"
#include "UI/MotionTile/IconPulse.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Popup/MenuPanelController.h"

using namespace drovane;
using nlohmann::json;

namespace {

class MenuLookCardTest : public ::testing::Test, public test::SidebarFixture {
  protected:
    // Parses the whole JSON saved under the menu looks key, so tests compare the exact stored
    // object.
    json stored() const { return json::parse(rig.settings.string(MenuLookStore::menuLooksKey).value()); }
    // Clicks the picker where a swatch or icon cell is drawn, as the user would.
    static void clickAt(StylePicker* picker, const QRectF& area) {
        // Clicks at the centre of the given area, in the picker's own coordinates.
        QTest::mouseClick(picker, Qt::LeftButton, {}, area.center().toPoint());
    }
    // Returns the index among the first eight palette colours, or -1 if the name is not among
    // them.
    static int swatchOf(const QString& colour) {
        for (int i = 0; i < 8; ++i)
            if (CategoryStyle::palette()[size_t(i)].name == colour) return i;
        return -1;
    }
};

TEST_F(MenuLookCardTest, PickingAColourStoresItAndShowsReset) {
    MenuLookCard card(MenuEntry::sshKey, {}, looks);
    card.show();
    // A new card starts at the default look, so sshKey shows teal and no reset.
    EXPECT_TRUE(card.resetButton()->isHidden());
    EXPECT_EQ(card.titleLabel()->text(), "SSH Key");
    EXPECT_EQ(card.preview()->colorName(), "teal");
    EXPECT_EQ(card.picker()->colorName(), "teal");

    clickAt(card.picker(), card.picker()->swatchRect(swatchOf("red")));
    // Picking only a colour still stores the whole look, including the default icon.
    EXPECT_EQ(stored(), json::parse(R"({"sshKey":{"icon":"drovane.sshKey","color":"red"}})"));
    EXPECT_FALSE(card.resetButton()->isHidden());
    EXPECT_EQ(card.preview()->colorName(), "red");

    const int cell = int(card.picker()->names().indexOf("key"));
    clickAt(card.picker(), card.picker()->cellRect(cell));
    EXPECT_EQ(stored(), json::parse(R"({"sshKey":{"icon":"key","color":"red"}})"));
    EXPECT_EQ(card.preview()->iconName(), "key");
}

// Picking the default colour again drops the customisation and leaves the stored object empty.
TEST_F(MenuLookCardTest, BackToTheDefaultLookHidesResetWithoutPressingIt) {
    MenuLookCard card(MenuEntry::favorites, {}, looks);
    card.picker()->setColorName("pink");
    EXPECT_FALSE(card.resetButton()->isHidden());
    card.picker()->setColorName("orange");
    EXPECT_TRUE(card.resetButton()->isHidden());
    EXPECT_FALSE(looks.isCustomised(MenuEntry::favorites));
    EXPECT_EQ(stored(), json::object());
}

TEST_F(MenuLookCardTest, ResetReturnsToTheDefaultAndEveryChangeReplaysThePreview) {
    MenuLookCard card(MenuEntry::home, {}, looks);
    const int start = card.previewPulse()->value();
    card.picker()->setColorName("purple");
    card.picker()->setIconName("star");
    // Two picks raise the pulse by 2 from where it started, and reset raises it by one more.
    EXPECT_EQ(card.previewPulse()->value(), start + 2);
    card.resetButton()->click();
    EXPECT_EQ(card.previewPulse()->value(), start + 3);
    EXPECT_EQ(card.picker()->colorName(), "grey");
    EXPECT_EQ(card.picker()->iconName(), "drovane.overview");
    EXPECT_TRUE(card.resetButton()->isHidden());
    // The three store changes are the colour, the icon and the reset.
    EXPECT_EQ(looks.revision(), 3) << "showing the stored look again is no pick";
    looks.set(MenuEntry::login, std::nullopt, QStringLiteral("red"));
    EXPECT_EQ(card.previewPulse()->value(), start + 4) << "any entry's change replays it";
}

TEST_F(MenuLookCardTest, DoneCallsItsActionAndClosingKeepsThePicks) {
    int done = 0;
    // Allocated on the heap and deleted at the end of the test.
    auto* anchor = new QWidget;
    anchor->resize(200, 34);
    anchor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(anchor, drovane::test::waitBoundMilliseconds));
    MenuLookEditor::show(MenuEntry::recent, anchor, looks);
    MenuPanel* panel = MenuPanelController::shared().panel();
    ASSERT_TRUE(panel);
    auto* card = panel->findChild<MenuLookCard*>();
    card->picker()->setColorName("red");
    // Escape closes the panel, and the pick already stored stays.
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([] { return !MenuPanelController::shared().panel(); }));
    EXPECT_EQ(looks.look(MenuEntry::recent).color, "red");

    // A card built with its own done action calls that action once per click on Done.
    MenuLookCard own(
        MenuEntry::recent, [&] { ++done; }, looks);
    own.doneButton()->click();
    EXPECT_EQ(done, 1);
    delete anchor;
}

TEST_F(MenuLookCardTest, OpeningAnotherEntryReplacesTheCardAndAMissingAnchorOpensNothing) {
    // With no anchor, nothing opens.
    MenuLookEditor::show(MenuEntry::all, nullptr, looks);
    EXPECT_FALSE(MenuPanelController::shared().panel());
    QWidget anchor;
    anchor.resize(200, 34);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor, drovane::test::waitBoundMilliseconds));
    MenuLookEditor::show(MenuEntry::all, &anchor, looks);
    // Showing a second entry replaces the card, so the panel holds the webhook card.
    MenuLookEditor::show(MenuEntry::webhook, &anchor, looks);
    MenuPanel* panel = MenuPanelController::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<MenuLookCard*>()->entry(), MenuEntry::webhook);
    // Closes the panel and waits for it to go, so that later tests start with no panel open.
    MenuPanelController::shared().panel()->close();
    test::waitUntil([] { return !MenuPanelController::shared().panel(); });
}

TEST_F(MenuLookCardTest, Renderings) {
    // Customised first, so that the renderings show a look that differs from the default.
    looks.set(MenuEntry::dbCredential, QStringLiteral("drovane.database"), QStringLiteral("purple"));
    test::renderBothAppearances(
        "menu-look-editor", [this] { return new MenuLookCard(MenuEntry::dbCredential, {}, looks); },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(test::showsSomething(picture));
            // The card keeps its fixed width in both appearances.
            EXPECT_EQ(content->width(), MenuLookCard::width);
            test::expectEveryLabelShowsItsText(content);
        });
}

}  // namespace
