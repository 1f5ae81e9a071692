// The title band in a window beside the item list, over a real vault: the search shortcut, typing, Escape and the
// clear button; the New item menu; the lock shortcut; the menu toggle; renderings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "ItemListFixtures.h"
#include "Main/MainWindowState.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/SearchField.h"
#include "UI/Main/TitleBand.h"
#include "UI/QuickAccess/ElidedLabel.h"

namespace drovane::test {
namespace {

using Titles = std::vector<std::string>;

class TitleBandWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        session = &rig.startUnlocked();
        saveItems(*session, {{.title = "Bank", .fields = {{"password", "1"}}},
                             {.title = "Mail", .fields = {{"password", "2"}}},
                             {.title = "Mailing list", .type = ItemType::secureNote, .fields = {{"notes", "3"}}}});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        band = new TitleBand(*session, state);
        layout->addWidget(band);
        list = new ItemList({.session = *session, .sync = nullptr, .clipboard = clipboard, .settings = rig.settings},
                            state);
        layout->addWidget(list, 1);
        window.resize(1040, 480);
    }

    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    }

    QLineEdit* edit() const { return band->searchField()->edit(); }
    Titles shown() const { return titlesOf(list->contents().items()); }

    SessionRig rig;
    VaultSession* session = nullptr;
    Clipboard clipboard{rig.fakeClipboard, rig.time};
    MainWindowState state{rig.settings};
    QWidget window;
    TitleBand* band = nullptr;
    ItemList* list = nullptr;
};

TEST_F(TitleBandWindow, CtrlFFocusesTheSearchTypingFiltersAndEscapeClears) {
    showActive();
    EXPECT_EQ(TitleBand::searchShortcutLabel(), "Ctrl+F");
    EXPECT_EQ(band->searchField()->hint()->text(), "Ctrl+F");
    list->view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return list->view()->hasFocus(); }));

    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
    EXPECT_FALSE(band->searchField()->hint()->isHidden());
    EXPECT_TRUE(band->searchField()->clearButton()->isHidden());

    QTest::keyClicks(edit(), "mai");
    EXPECT_EQ(state.query(), "mai");
    EXPECT_EQ(shown(), (Titles{"Mailing list", "Mail"}));  // equal matches: the newer first
    EXPECT_EQ(list->titleLabel()->text(), "Results");
    EXPECT_TRUE(band->searchField()->hint()->isHidden());
    EXPECT_FALSE(band->searchField()->clearButton()->isHidden());
    QTest::keyClicks(edit(), " li");
    EXPECT_EQ(state.query(), "mai li");
    EXPECT_EQ(shown(), (Titles{"Mailing list"}));

    // Ctrl+F again while the field holds text keeps it there.
    list->view()->setFocus();
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
    EXPECT_EQ(edit()->text(), "mai li");

    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_EQ(state.query(), "");
    EXPECT_EQ(edit()->text(), "");
    EXPECT_FALSE(edit()->hasFocus());
    EXPECT_EQ(shown(), (Titles{"Mailing list", "Mail", "Bank"}));
    EXPECT_FALSE(band->searchField()->hint()->isHidden());

    // Escape with an empty field only leaves it.
    band->searchField()->focusSearch();
    ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
    QTest::keyClick(edit(), Qt::Key_Escape);
    EXPECT_FALSE(edit()->hasFocus());

    // The clear button empties the text and leaves the focus in the field.
    band->searchField()->focusSearch();
    ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
    QTest::keyClicks(edit(), "bank");
    EXPECT_EQ(shown(), (Titles{"Bank"}));
    EXPECT_EQ(band->searchField()->clearButton()->accessibleName(), "Clear search");
    EXPECT_EQ(band->searchField()->clearButton()->toolTip(), "Clear");
    QTest::mouseClick(band->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(state.query(), "");
    EXPECT_TRUE(edit()->hasFocus());

    // A query of blanks is a query.
    QTest::keyClicks(edit(), "  ");
    EXPECT_EQ(list->titleLabel()->text(), "Results");
    EXPECT_FALSE(band->searchField()->clearButton()->isHidden());
}

TEST_F(TitleBandWindow, DownOrReturnInTheSearchMovesIntoTheResults) {
    showActive();
    const auto idOf = [&](const std::string& title) {
        for (const ItemOverview& item : list->contents().items())
            if (item.title == title) return std::optional<UUID>(item.id());
        return std::optional<UUID>();
    };
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QTest::toString(key));
        state.setSelectedItem(idOf("Bank"));
        band->searchField()->focusSearch();
        ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
        QTest::keyClicks(edit(), "mai");
        QTest::keyClick(edit(), key);
        // The first result is selected, though the one shown before is elsewhere, and the arrows go on from it.
        EXPECT_TRUE(waitUntil([&] { return list->view()->hasFocus(); }));
        EXPECT_EQ(state.selectedItem(), idOf("Mailing list"));
        EXPECT_EQ(state.query(), "mai");
        QTest::keyClick(list->view(), Qt::Key_Down);
        EXPECT_EQ(state.selectedItem(), idOf("Mail"));
        state.setQuery({});
    }

    // With nothing found, the keyboard stays in the field.
    band->searchField()->focusSearch();
    ASSERT_TRUE(waitUntil([&] { return edit()->hasFocus(); }));
    QTest::keyClicks(edit(), "zzz");
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_TRUE(edit()->hasFocus());
    EXPECT_EQ(state.query(), "zzz");
}

TEST_F(TitleBandWindow, TheNewMenusEntries) {
    std::vector<MenuItem> items = band->newMenuItems();
    std::vector<QString> titles;
    std::vector<Codicon> icons;
    for (const MenuItem& item : items) {
        titles.push_back(item.title);
        icons.push_back(item.icon.value());
        EXPECT_FALSE(item.subtitle);
        EXPECT_FALSE(item.image);
        EXPECT_FALSE(item.checked);
    }
    EXPECT_EQ(titles,
              (std::vector<QString>{"Login", "API Key", "Database", "Webhook", "Secure Note", "SSH Key", "Category"}));
    EXPECT_EQ(icons, (std::vector<Codicon>{Codicon::account, Codicon::key, Codicon::database, Codicon::link,
                                           Codicon::note, Codicon::terminal, Codicon::folder}));
    // Fresh identities at every opening.
    EXPECT_NE(band->newMenuItems().front().id, items.front().id);

    items[4].action();
    EXPECT_EQ(state.creatingType(), ItemType::secureNote);
    state.setCreatingType(std::nullopt);
    items[6].action();
    EXPECT_TRUE(session->newCategoryRequested());
    EXPECT_EQ(state.creatingType(), std::nullopt);
    EXPECT_EQ(band->newButton()->toolTip(), "New item");
}

TEST_F(TitleBandWindow, CtrlShiftLLocksTheVaultAtOnce) {
    showActive();
    EXPECT_EQ(band->lockButton()->help(), "Lock the vault (Ctrl+Shift+L)");
    EXPECT_TRUE(band->lockShortcut()->isEnabled());  // no window command of its own here
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session->state(), VaultSession::State::locked);
    EXPECT_TRUE(session->items().empty());
    EXPECT_EQ(list->contents().count(), 0u);

    rig.unlock();
    QTest::mouseClick(band->lockButton(), Qt::LeftButton);
    EXPECT_EQ(session->state(), VaultSession::State::locked);
}

TEST_F(TitleBandWindow, TheMenuToggleFollowsTheWindowWidthAndThePreference) {
    showActive();
    const QString keys = TitleBand::menuShortcutLabel();
    EXPECT_EQ(keys, "Meta+Ctrl+S");
    IconButton* toggle = band->menuToggle();
    EXPECT_EQ(toggle->icon(), Codicon::layoutSidebarLeft);
    EXPECT_EQ(toggle->help(), "Collapse the menu (Meta+Ctrl+S)");

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(state.menuExpanded());
    EXPECT_EQ(toggle->icon(), Codicon::layoutSidebarLeftOff);
    EXPECT_EQ(toggle->help(), "Expand the menu (Meta+Ctrl+S)");
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(state.menuExpanded());

    // Too narrow: the preference stays, the toggle says why it does nothing.
    state.setWindowWidth(903);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_EQ(toggle->icon(), Codicon::layoutSidebarLeftOff);
    EXPECT_EQ(toggle->help(), "Widen the window to open the full menu");
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(state.menuExpanded());
    state.setWindowWidth(904);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->icon(), Codicon::layoutSidebarLeft);
}

TEST_F(TitleBandWindow, TheSearchFieldStaysCentredAndClearOfTheControls) {
    for (int width : {1040, 720, 560}) {
        window.resize(width, 480);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
        QCoreApplication::processEvents();
        const QRect search = band->searchField()->geometry();
        EXPECT_LE(search.width(), SearchField::widest);
        EXPECT_NEAR(search.center().x(), band->width() / 2, 1) << width;
        EXPECT_GT(search.left(), band->menuToggle()->geometry().right()) << width;
        EXPECT_LT(search.right(), band->newButton()->geometry().left()) << width;
    }
}

// The band wide and narrow with a query: each control inside the band and drawn on the band's colour, every text
// whole, and the query in the field.
TEST_F(TitleBandWindow, Renderings) {
    auto controlsShow = [](QWidget* content, const QImage& picture, const QRect& area, bool) {
        auto* band = static_cast<TitleBand*>(content);
        const QColor background = picture.pixelColor(area.topLeft() + QPoint(1, 1));
        for (QWidget* control : {static_cast<QWidget*>(band->menuToggle()), static_cast<QWidget*>(band->searchField()),
                                 static_cast<QWidget*>(band->newButton()), static_cast<QWidget*>(band->lockButton())}) {
            const QRect place(control->mapTo(band, QPoint()) + area.topLeft(), control->size());
            EXPECT_TRUE(area.contains(place)) << control->metaObject()->className();
            // Drawn: the band's glyphs are quiet by design, so only a blank control falls below this.
            EXPECT_GT(strongestContrast(picture, place, background), 1.3) << control->metaObject()->className();
        }
        expectEveryLabelShowsItsText(band);
    };
    renderBothAppearances(
        "title-band",
        [this] {
            auto* band = new TitleBand(*session, state);
            band->setFixedWidth(1000);
            return band;
        },
        controlsShow);
    state.setQuery("mail");
    state.setWindowWidth(800);
    renderBothAppearances(
        "title-band-query-narrow",
        [this] {
            auto* band = new TitleBand(*session, state);
            band->setFixedWidth(760);
            band->searchField()->focusSearch();
            return band;
        },
        [&](QWidget* content, const QImage& picture, const QRect& area, bool dark) {
            controlsShow(content, picture, area, dark);
            EXPECT_EQ(static_cast<TitleBand*>(content)->searchField()->edit()->text(), "mail");
        });
}

}  // namespace
}  // namespace drovane::test
