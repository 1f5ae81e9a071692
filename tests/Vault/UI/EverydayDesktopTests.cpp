// Small faults a person meets in everyday use, in real windows under openbox with real clicks and keys: where the
// keyboard lands after a sheet, a dialog or the lock screen goes; a tile's side tip and its own context menu; the
// quick-access hints for what the item holds; the workspace tile's selected state for assistive technology; the
// words and the look of a delete confirmation, and an export's confirmation that keeps to Cancel as a deletion's does.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QFontMetrics>

#include "../QuickAccess/QuickAccessDoubles.h"
#include "../QuickAccess/QuickAccessItems.h"
#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "FocusWalk.h"
#include "MainWindowRig.h"
#include "Session/FileReveal.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/TitleBand.h"
#include "UI/Main/WorkspaceRail.h"
#include "UI/Main/WorkspaceRailTile.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/QuickAccess/KeyHint.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Settings/ItemExportFlow.h"
#include "UI/Settings/VaultSettings.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

// Null whenever the window's content is not the workspace, as while the unlock screen still shows;
// the helpers below pass that null on instead of failing.
MainWorkspace* workspaceOf(MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

// Walks from window to workspace to title band and returns the band's menu toggle, or null at the
// first missing step. A comparison with the focus widget therefore stays valid before the
// workspace exists.
QWidget* menuToggle(MainWindow& window) {
    MainWorkspace* workspace = workspaceOf(window);
    auto* band = workspace ? qobject_cast<TitleBand*>(workspace->titleBand()) : nullptr;
    return band ? band->menuToggle() : nullptr;
}

// Null only when there is no workspace; a workspace is taken to always have a detail pane, which
// is used without a check.
ItemDetailView* itemPage(MainWindow& window) {
    MainWorkspace* workspace = workspaceOf(window);
    return workspace ? workspace->detailPane()->itemPage() : nullptr;
}

// The window is active and a widget of it has the keyboard.
bool keyboardInWindow(MainWindow& window) {
    // Both the activation by the window manager and the landing of the focus come later than the
    // event that caused them, so the check is polled rather than made once.
    return waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        // The focus widget must belong to this window: focus left in a sheet or dialog that is
        // another top-level window does not count.
        return window.isActiveWindow() && focus && focus->window() == &window;
    });
}

// The keyboard is not on the menu toggle, and a Space (where it did land) leaves the menu as it was.
void expectSpaceKeepsTheMenu(MainWindow& window) {
    // An ASSERT here returns from this helper only and the calling test goes on, so each caller
    // makes this its last step or near it.
    ASSERT_TRUE(keyboardInWindow(window)) << focusName().toStdString();
    // Landing happens a turn of the event loop after the focus fell.
    QApplication::processEvents();
    // menuToggle may be null before the workspace exists; the check still means something because
    // keyboardInWindow has ensured some widget has the focus.
    EXPECT_NE(QApplication::focusWidget(), menuToggle(window)) << focusName().toStdString();
    // Recorded before the key, so the check holds whether the menu starts expanded or collapsed.
    const bool expanded = window.state().menuExpanded();
    // A real Space reaches whichever widget has the focus; if that were the menu toggle, it would
    // flip menuExpanded.
    ASSERT_TRUE(pressKeys({QStringLiteral("space")}));
    EXPECT_EQ(window.state().menuExpanded(), expanded) << "Space collapsed the menu";
}

// Each test builds its own window through rig.makeWindow, so showMailPage is used only by the
// tests that need the item page.
class EverydayWindow : public ::testing::Test {
  protected:
    // The window at the default size showing the page of a login "Mail".
    bool showMailPage() {
        // Unlocking comes first, so the login can be added through the session and the window made
        // afterwards starts past the unlock screen.
        rig.unlock();
        mail = rig.addLogin(MainWindowRig::Login());
        window = rig.makeWindow();
        // The "all" selection puts the item in the list, and selecting its id makes the detail
        // pane show its page.
        window->state().setSelection(SidebarSelection::all());
        window->state().setSelectedItem(mail->id());
        if (!showForReal(window.get(), QSize(1040, 680))) return false;
        // The page may appear only after the rig's pending work runs, so pump(0) runs on every
        // poll. A visible delete button is taken as the sign that the page is up.
        return waitUntil([&] {
            rig.pump(0);
            return itemPage(*window) && itemPage(*window)->deleteButton() &&
                   itemPage(*window)->deleteButton()->isVisible();
        });
    }

    // The page offers edit either as a pill or as an icon. The pill is returned only when it is
    // visible; otherwise the icon is returned, and it may be null.
    QWidget* editButton() {
        ItemDetailView* page = itemPage(*window);
        if (!page) return nullptr;
        if (page->editPill() && page->editPill()->isVisible()) return page->editPill();
        return page->editIcon();
    }

    // Declared before window, so the window, which is made from the rig, is destroyed before it.
    MainWindowRig rig;
    // Empty until showMailPage adds the login; tests that build their own window leave it so.
    std::optional<ItemOverview> mail;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EverydayWindow, AfterTheEditorSavesTheKeyboardIsNotOnTheMenuToggle) {
    ASSERT_TRUE(showMailPage());
    ASSERT_TRUE(editButton());
    // A real pointer click rather than a call on the button, so the sheet opens as it would for a
    // person.
    ASSERT_TRUE(click(editButton()));
    auto* sheets = workspaceOf(*window)->sheets();
    // The sheet is its own window. Waiting until it is active means the window manager has given
    // it the keyboard, so the click on Save lands in it.
    ASSERT_TRUE(waitUntil([&] { return sheets->editSheet() && sheets->editSheet()->isActiveWindow(); }));
    ASSERT_TRUE(resizeForReal(sheets->editSheet(), sheets->editSheet()->size()));
    ASSERT_TRUE(click(sheets->editEditor()->saveButton()));
    // The sheet closes only once the session's work has run, so the rig is pumped while polling;
    // editSheet() turns null when the sheet is gone.
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return !sheets->editSheet();
    }));
    // After the save, the keyboard goes back into the main window; this requires that it not be on
    // the menu toggle, where Space would collapse the menu.
    expectSpaceKeepsTheMenu(*window);
}

TEST_F(EverydayWindow, ADeleteConfirmationSpeaksPlainlyMarksDeleteAndGivesTheKeysBack) {
    ASSERT_TRUE(showMailPage());
    ItemDetailView* page = itemPage(*window);
    // The person is on the delete button (a click does not take the keyboard there; Tab does) and presses Space.
    page->deleteButton()->setFocus(Qt::TabFocusReason);
    // The focus change may land a turn of the event loop later, so it is polled before Space is
    // sent.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->deleteButton(); }))
        << focusName().toStdString();
    ASSERT_TRUE(pressKeys({QStringLiteral("space")}));
    // Until the box is the active window, the Space or clicks below would go to the main window it
    // blocks.
    ASSERT_TRUE(waitUntil([&] { return page->deleteConfirmation() && page->deleteConfirmation()->isActiveWindow(); }));
    QMessageBox* box = page->deleteConfirmation();
    ASSERT_TRUE(resizeForReal(box, box->size()));
    EXPECT_EQ(box->text(), "Delete \u201CMail\u201D?");
    EXPECT_EQ(box->informativeText(),
              "The item and its secrets are deleted here and on every computer this vault syncs with.");
    // A separate check, so this word fails the test on its own even if the expected sentence above
    // is changed.
    EXPECT_FALSE(box->informativeText().contains(QStringLiteral("tombstone")));
    // Delete is found by its role rather than as a standard button, so its text may be anything;
    // if several buttons had that role, the last one found would be taken.
    auto* cancel = qobject_cast<QPushButton*>(box->button(QMessageBox::Cancel));
    QPushButton* remove = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) remove = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(cancel && remove);
    EXPECT_TRUE(cancel->icon().isNull()) << "Cancel carries no stop sign";
    // With Cancel as the default button, Return cancels instead of deleting.
    EXPECT_EQ(box->defaultButton(), cancel);
    // Delete is drawn red, with light text; Cancel is not.
    const auto reddish = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 150 && c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        return count;
    };
    // For a 100×30 button, Delete needs more than 1000 of its 3000 pixels red, while Cancel must
    // stay under 150.
    EXPECT_GT(reddish(remove), remove->width() * remove->height() / 3) << "Delete is styled as destructive";
    EXPECT_LT(reddish(cancel), cancel->width() * cancel->height() / 20) << "Cancel is plain";
    // The light appearance is set before rendering so that the image named light shows the light
    // palette.
    useAppearance(false);
    render(box, QStringLiteral("delete-confirmation-light"));

    // Cancel gives the keyboard back where it was: the page's delete button, which is still there.
    ASSERT_TRUE(click(cancel));
    // deleteConfirmation() turns null once the box has closed.
    ASSERT_TRUE(waitUntil([&] { return !page->deleteConfirmation(); }));
    ASSERT_TRUE(keyboardInWindow(*window));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->deleteButton(); }))
        << focusName().toStdString();

    // Delete takes the page (and the button that opened the dialog) away: the keyboard goes to the list.
    ASSERT_TRUE(click(page->deleteButton()));
    ASSERT_TRUE(waitUntil([&] { return page->deleteConfirmation() && page->deleteConfirmation()->isActiveWindow(); }));
    // The second click opens a new box, so the box and its Delete button are looked up again; the
    // earlier ones belonged to the closed box.
    box = page->deleteConfirmation();
    ASSERT_TRUE(resizeForReal(box, box->size()));
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) remove = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(click(remove));
    // The deletion is done once the session holds no items; pumping lets its work run.
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return rig.session->items().empty();
    }));
    // The page and its button went with the item, so the focus cannot go back to the opener; the
    // check below requires it to land on the list's view instead.
    expectSpaceKeepsTheMenu(*window);
    auto* list = window->findChild<ItemList*>();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list->view(); })) << focusName().toStdString();
}

// The login is added while unlocked, then the session is locked before the window is made, so the
// window opens on the unlock screen.
TEST(EverydayUnlock, AfterUnlockingTheKeyboardIsOnTheList) {
    MainWindowRig rig;
    rig.unlock();
    rig.addLogin(MainWindowRig::Login());
    rig.session->lock();
    // Lets the lock take effect before the window is built from the session.
    rig.pump(0);
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* screen = window->findChild<UnlockView*>();
    ASSERT_TRUE(screen);
    // The screen puts the keyboard in the password field by itself; typing waits for that, since
    // keys sent earlier would go elsewhere.
    ASSERT_TRUE(waitUntil([&] { return screen->passwordInput()->field()->hasFocus(); })) << focusName().toStdString();
    ASSERT_TRUE(typeText(QString::fromStdString(SessionRig::masterPassword)));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    // Unlocking replaces the window's content, and workspaceOf stays null until the workspace is
    // there.
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        return workspaceOf(*window) != nullptr;
    }));
    expectSpaceKeepsTheMenu(*window);
    auto* list = window->findChild<ItemList*>();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list->view(); })) << focusName().toStdString();
}

TEST_F(EverydayWindow, ARailTilesSideTipGoesWhenItsContextMenuOpens) {
    rig.unlock();
    window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), QSize(1040, 680)));
    auto* rail = qobject_cast<WorkspaceRail*>(workspaceOf(*window)->workspaceRail());
    ASSERT_TRUE(rail && !rail->tiles().empty());
    WorkspaceRailTile* tile = rail->tiles().front();
    SideTipController& tips = SideTipController::shared();
    // Two moves inside the tile, the first two pixels above its centre, so the pointer travels
    // within the tile rather than only arriving on it.
    ASSERT_TRUE(pointAt(screenPoint(tile, QPoint(tile->width() / 2, tile->height() / 2 - 2))));
    ASSERT_TRUE(pointAt(screenPoint(tile)));
    ASSERT_TRUE(waitUntil([&] { return tips.isVisible(); })) << "the tile's side tip";

    ASSERT_TRUE(rightClick(tile));
    // A QPointer turns null when the menu is deleted, so the later checks never touch a freed
    // menu.
    QPointer<QMenu> menu;  // deleted when it closes
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    // Whatever the tip had pending has run by now.
    ASSERT_TRUE(waitUntil([&] { return !tips.isPending(); }));
    EXPECT_FALSE(tips.isVisible()) << "the tip lies over the menu";
    ASSERT_TRUE(menu) << "the menu closed by itself";
    // The first entry's rectangle in screen coordinates, the same space as the tip's geometry.
    const QRect first = menu->actionGeometry(menu->actions().front()).translated(menu->mapToGlobal(QPoint()));
    // Reached with a visible tip only when the check above already failed; overlap with the first
    // entry is then reported as a further failure.
    if (tips.isVisible()) {
        EXPECT_FALSE(tips.tipGeometry().intersects(first)) << "the tip covers the first entry";
    }
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    // Either a deleted menu or a hidden one counts as closed.
    EXPECT_TRUE(waitUntil([&] { return !menu || !menu->isVisible(); }));
}

TEST(EverydayLockScreen, TheActiveWorkspaceTileIsSelectedForAssistiveTechnology) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    session.addWorkspace(QStringLiteral("Work"), {}, {});  // and makes it the active one
    // Runs the session's background work, so the new workspace exists before the screen reads it.
    rig.background.runAll();
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    auto* strip = qobject_cast<WorkspaceStrip*>(screen.workspaceStrip());
    ASSERT_TRUE(strip);
    // One tile for the vault's first workspace, named "Personal" as the check below shows, and one
    // for "Work".
    ASSERT_EQ(strip->tiles().size(), 2u);
    // A tile counts as selected only if it is also selectable, so a stray selected state alone
    // does not pass.
    const auto selected = [](QWidget* tile) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
        return face && face->state().selectable && face->state().selected;
    };
    const auto selectable = [](QWidget* tile) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
        return face && face->state().selectable;
    };
    EXPECT_TRUE(selectable(strip->tiles()[0]) && selectable(strip->tiles()[1])) << "every tile is a choice";
    EXPECT_FALSE(selected(strip->tiles()[0]));
    EXPECT_TRUE(selected(strip->tiles()[1])) << "Work is the active workspace";
    EXPECT_TRUE(strip->tiles()[1]->accessibleDescription().isEmpty()) << "the state says it, not a description";

    // Choosing the first tile switches the active workspace through background work, which is run
    // while polling.
    ASSERT_TRUE(click(strip->tiles()[0]));
    ASSERT_TRUE(waitUntil([&] {
        rig.background.runAll();
        return session.activeWorkspace().name == "Personal";
    }));
    // The strip is fetched again, since switching may have rebuilt it and its tiles.
    auto* after = qobject_cast<WorkspaceStrip*>(screen.workspaceStrip());
    ASSERT_TRUE(after && after->tiles().size() == 2u);
    EXPECT_TRUE(selected(after->tiles()[0]));
    EXPECT_FALSE(selected(after->tiles()[1]));
}

TEST(EverydayQuickAccess, OnlyTheCopiesTheItemHoldsAreOffered) {
    SessionRig rig;
    QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
    QuickAccessPanel& panel = quickAccess.panel();
    rig.unlock();
    // Three items chosen so each expected mix of hints appears: an API key with no username, a
    // login with only a username, and a login with a password and a one-time-code seed.
    addItems(rig.session(), {{.title = "Stripe", .type = ItemType::apiKey, .username = std::nullopt,
                              .fields = {{"apiKey", "sk_live_1"}}},
                             {.title = "Bank", .username = "ada"},
                             {.title = "GitHub", .fields = {{"password", "pw"}, {"totpSeed", "JBFHX9CSUMMI2IFV"}}}});
    quickAccess.controller.show();
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.isActiveWindow(); }));
    QuickAccessSearchFace* face = panel.searchFace();
    const auto labels = [&] {
        QStringList shown;
        for (KeyHint* hint : face->hints()) shown << hint->label();
        return shown;
    };
    struct Case {
        const char* typed;
        bool username;
        bool code;
    } cases[] = {{"stripe", false, false}, {"bank", true, false}, {"github", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting all and sending a real BackSpace clears the previous query as typing would.
        face->field()->selectAll();
        ASSERT_TRUE(pressKeys({QStringLiteral("BackSpace")}));
        ASSERT_TRUE(typeText(QString::fromLatin1(c.typed)));
        // Waits for the field to hold the whole query, so the hints read below belong to it.
        ASSERT_TRUE(waitUntil([&] { return face->field()->text() == QLatin1String(c.typed); }));
        EXPECT_EQ(labels().contains(QStringLiteral("copy username")), c.username) << labels().join(", ").toStdString();
        EXPECT_EQ(labels().contains(QStringLiteral("copy one-time code")), c.code)
            << labels().join(", ").toStdString();
    }
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
}

// Exporting writes every secret in plain text: Return at its warning cancels, as at a deletion's, and the warning's
// sentence reads as wide as a deletion's (a sentence, two lines at most), the export drawn as the risky action.
TEST(EverydayExport, TheConfirmationKeepsToCancelAndReadsAsWideAsADeletions) {
    // A FileReveal that does nothing, so the test never reveals a file on the desktop.
    struct NoReveal : FileReveal {
        void reveal(const std::filesystem::path&) override {}
    } reveal;
    MainWindowRig rig;
    rig.unlock();
    rig.addLogin(MainWindowRig::Login());
    // The same checks run under both appearances; the light one is set again at the end.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        // Built anew for each appearance, so the page starts under the palette just set.
        VaultSettings page({.session = *rig.session,
                            .reveal = reveal,
                            .open = [](const std::filesystem::path&) {},
                            .openMainWindow = [] {},
                            .version = QStringLiteral("1.0"),
                            .noticesFile = {}});
        // Shown at the height it takes from its sections, which it settles only once laid out.
        page.show();
        page.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return page.isActiveWindow(); }));
        ASSERT_TRUE(settleForReal(&page));
        ASSERT_TRUE(click(page.exportButton()));
        QMessageBox* box = nullptr;
        // box is assigned inside the predicate and holds the warning once it is active.
        ASSERT_TRUE(waitUntil([&] { return (box = page.exportFlow().warning()) && box->isActiveWindow(); }));
        ASSERT_TRUE(resizeForReal(box, box->size()));
        // One item, because the rig added a single login.
        EXPECT_EQ(box->text(), "Export 1 item without encryption?");
        auto* cancel = qobject_cast<QPushButton*>(box->button(QMessageBox::Cancel));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(box->defaultButton(), cancel);
        QAbstractButton* action = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole) action = button;
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), ItemExportFlow::exportButtonText);
        // Looked up by the object name that Qt's message box gives its informative label.
        const auto* sentence = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(sentence, nullptr);
        const QFontMetrics metrics(sentence->font());
        // The text is wrapped at the label's content width in a box 10000 pixels tall, and the
        // height is divided by the line spacing. For example, a height of 34 with a spacing of 17
        // gives 2 lines.
        const int lines = metrics.boundingRect(QRect(0, 0, sentence->contentsRect().width(), 10000), Qt::TextWordWrap,
                                               sentence->text()).height() / metrics.lineSpacing();
        EXPECT_GE(sentence->width(), 360) << "a column of a few words a line";
        EXPECT_LE(lines, 2) << "a sentence of " << lines << " lines";
        expectEveryLabelShowsItsText(box);
        render(box, QStringLiteral("export-confirmation-%1").arg(dark ? "dark" : "light"));

        // Return cancels: no file is asked for.
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        // Return triggers the default Cancel, so the warning goes away.
        EXPECT_TRUE(waitUntil([&] { return !page.exportFlow().warning(); }));
        // Runs any event queued by the closing warning, so a save dialog it might open would exist
        // before the check below.
        QApplication::processEvents();
        EXPECT_EQ(page.exportFlow().saveDialog(), nullptr);
    }
    // Returns to the light palette for the tests that run after this one.
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
