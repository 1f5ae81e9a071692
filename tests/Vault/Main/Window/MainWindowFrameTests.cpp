// The real main window with the program's parts over a real session (cheap key derivation, background work run by
// hand) and a real sync coordinator, under an X server: the columns at the layout's threshold widths, the menu's
// two faces cross-fading with its spring and the shadow under it, the split handle dragged with the mouse, the detail
// pane following the selection, the editor sheets saving through the session (a failed save keeps the sheet and what
// was typed), the item page's sync button, and renderings of the window locked and unlocked at 720, 904 and 1040
// points, light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <filesystem>
#include <fstream>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "Main/LayoutSpring.h"
#include "Main/MainWindowState.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/SystemClipboard.h"
#include "Platform/WindowClosingQuit.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/ItemEditor/ItemSyncButton.h"
#include "UI/Main/Block.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SplitHandle.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/EmptyState.h"
#include "Update/UpdateManager.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// Fixture with one unlocked-capable vault per test: SetUp makes the vault, starts the session with
// a sync factory, then builds the update manager. environment() dereferences sync, which stays
// null until the session calls that factory, so windows can only be made after SetUp has run and
// the session has asked for its sync.
class MainWindowFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The vault has to exist on disk before rig.start opens a session over it.
        rig.makeVault(rig.defaultVault());
        session = &rig.start([this](VaultSession::Services& services) {
            // The session calls this factory to get its sync; the coordinator runs on the rig's
            // hand-driven clock and background executor, so tests move it on with rig.time rather
            // than by waiting.
            services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
                auto coordinator = std::make_unique<SyncCoordinator>(
                    session, SyncCoordinator::Services{
                                 .scheduler = rig.time, .executor = rig.background, .settings = rig.settings});
                // The raw pointer is kept before ownership moves out to the session, so the
                // fixture can drive the coordinator directly (apply, setChoice) while the session
                // owns it.
                sync = coordinator.get();
                return coordinator;
            };
        });
        // Built after the session because it shares the rig's settings, clock and executor; the
        // parsed version is dereferenced, so the string must parse.
        updates = std::make_unique<UpdateManager>(
            rig.settings, rig.time, rig.background, quit, reveal,
            UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), rig.dataHome() / "cache", {}});
    }

    AppEnvironment environment() {
        // Every part is handed over by reference to fixture members, so any window made from this
        // environment must not outlive the fixture.
        return {rig.settings, *session, *sync, *updates, clipboard, rig.time, rig.background};
    }

    // The default height of 680 gives the 40-point title band plus the 640-point rail and
    // 632-point columns the geometry tests expect.
    std::unique_ptr<MainWindow> makeWindow(int width, int height = 680) {
        auto window =
            std::make_unique<MainWindow>(environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
        // Not mapped on screen, yet show() still runs layout and show events, so geometry and
        // rendering work under the X server without a visible window.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(width, height);
        window->show();
        // Lets the resize and show events run before the caller reads any geometry.
        QApplication::processEvents();
        return window;
    }

    // qobject_cast yields null when the window's content is not a MainWorkspace, which is why the
    // first test asserts on it before use.
    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

    ItemOverview add(const std::string& title, ItemFields fields, std::optional<UUID> category = std::nullopt) {
        // Created on a day a person's item has (the README's picture shows it): 3 October 2026, 09:30 UTC.
        const Timestamp created = 1791019800;
        // Every item made here is a login with the same username, URL and "work" tag; only title,
        // fields and category vary, and both timestamps equal the fixed creation time.
        const ItemOverview overview(UUID::random(), ItemType::login, title, std::string("ada@example.com"),
                                    {"https://mail.example.com"}, {}, {"work"}, category, false, created, created);
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT.
        EXPECT_TRUE(test::saved(*session, overview, ItemDetails(std::move(fields), {})));
        // Returns the session's own copy, found by matching id through the projection, so callers
        // see what the session stored rather than the local overview.
        return *std::ranges::find(session->items(), overview.id(), &ItemOverview::id);
    }

    // Replaces the vault's items folder by a file, so that writing an item fails; undone by the returned call.
    std::function<void()> breakItemsFolder() {
        const fs::path items = rig.defaultVault() / "items";
        // The real folder is moved aside, not deleted, so the returned call can bring it back with
        // its contents.
        fs::rename(items, items.string() + ".aside");
        // A plain file now takes the folder's name, so anything written inside "items" fails.
        std::ofstream(items) << "not a folder";
        return [items] {
            // The placeholder file must be removed first so the folder can take its name back.
            fs::remove(items);
            fs::rename(items.string() + ".aside", items);
        };
    }

    // Owns the vault on disk, the settings, the manual clock (time) and the background executor
    // that every other member borrows.
    SessionRig rig;
    // Set by SetUp from what rig.start returns; null before that.
    VaultSession* session = nullptr;
    // Set only when the session calls the makeSync factory.
    SyncCoordinator* sync = nullptr;
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    std::unique_ptr<UpdateManager> updates;
    SystemClipboard clipboardAccess;
    // Declared after clipboardAccess and rig so that both exist when this member is constructed
    // from them.
    Clipboard clipboard{clipboardAccess, rig.time};
};

// A mouse event at `global` (screen coordinates) for `widget`.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    // Press and release carry the left button as the event's button; a move carries none, as Qt
    // expects, with the held buttons given separately.
    QMouseEvent event(type, widget->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivered synchronously, so the handle has reacted by the time sendMouse returns.
    QApplication::sendEvent(widget, &event);
}

// The table's cases show the rules: the menu is 232 only when preferred and the window is at least
// 904, else 56; the list keeps its stored width between 240 and 480 but gives way so the detail
// keeps 348. At 1040 with 600 stored: detail left 60+232+8+376+8 = 684, detail width 1040-8-684 =
// 348, so the list shows 376. At 720 the list stays at 240 and the detail gets 340.
TEST_F(MainWindowFrameTest, TheColumnsTakeTheLayoutsWidthsAtEveryThresholdWidth) {
    rig.unlock();
    auto window = makeWindow(1040);
    ASSERT_TRUE(workspace(*window));
    struct Case {
        int width;
        bool preference;
        double stored;
        // The 700 case resizes below that least width and expects 720 back.
        int shownWidth;  // the window keeps at least 720
        int menu;
        int list;
    } cases[] = {
        {1040, true, 330, 1040, 232, 330}, {903, true, 330, 903, 56, 330},    {904, true, 330, 904, 232, 240},
        {720, true, 330, 720, 56, 240},    {700, true, 330, 720, 56, 240},    {1144, true, 600, 1144, 232, 480},
        {1143, true, 600, 1143, 232, 479}, {968, false, 600, 968, 56, 480},   {1040, false, 330, 1040, 56, 330},
        {1040, true, 100, 1040, 232, 240}, {1040, true, 600, 1040, 232, 376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, preference " << c.preference << ", stored " << c.stored);
        // State is set before the resize so the layout for the new width uses the case's
        // preference and stored width together.
        window->state().setMenuExpanded(c.preference);
        window->state().setListWidth(c.stored);
        window->resize(c.width, 680);
        QApplication::processEvents();
        // Past the spring's settle time, so the geometry read below is where the spring ends, not
        // a frame on the way.
        rig.time.advance(LayoutSpring::settleSeconds + 0.1);  // the menu's spring, where it expanded or collapsed
        MainWorkspace* frame = workspace(*window);
        EXPECT_FALSE(frame->isAnimating());
        // ASSERT because every geometry check after this one depends on the frame's width.
        ASSERT_EQ(frame->width(), c.shownWidth);
        EXPECT_EQ(window->state().windowWidth(), c.shownWidth);
        EXPECT_EQ(frame->titleBand()->geometry(), QRect(0, 0, c.shownWidth, 40));
        EXPECT_EQ(frame->workspaceRail()->geometry(), QRect(0, 40, 60, 640));
        EXPECT_EQ(frame->menuColumn()->geometry(), QRect(60, 40, c.menu, 632));
        // Columns sit 8 apart: the list starts after the 60-point rail, the menu and one gap.
        EXPECT_EQ(frame->listBlock()->geometry(), QRect(60 + c.menu + 8, 40, c.list, 632));
        const int detailLeft = 60 + c.menu + 8 + c.list + 8;
        EXPECT_EQ(frame->detailBlock()->geometry(), QRect(detailLeft, 40, c.shownWidth - 8 - detailLeft, 632));
        EXPECT_GE(frame->detailBlock()->width(), 340);
        // The 16-point handle is centred on the 8-point gap before the detail, reaching 4 into
        // each neighbour: it starts at detailLeft-12.
        EXPECT_EQ(frame->splitHandle()->geometry(), QRect(detailLeft - 8 - 4, 40, 16, 632));
        // Expansion depends on width alone: the 903 case keeps the preference yet shows 56.
        EXPECT_EQ(frame->responsive().canExpand(), c.shownWidth >= 904);
        // The stored value is read back unchanged even when the shown width was clamped, as in the
        // 100 and 600 cases.
        EXPECT_EQ(window->state().listWidth(), c.stored) << "the stored width is never clamped";
    }
}

TEST_F(MainWindowFrameTest, TheMenuSpringsBetweenItsWidthsWhenItExpandsOrCollapses) {
    rig.unlock();
    auto window = makeWindow(1040);
    MainWorkspace* frame = workspace(*window);
    ASSERT_FALSE(frame->isAnimating());
    // Collapsing a shown, settled menu starts the spring rather than jumping.
    window->state().setMenuExpanded(false);  // the title band's toggle
    ASSERT_TRUE(frame->isAnimating());
    // 0.05 seconds in, the width is part of the way between 56 and 232.
    rig.time.advance(0.05);
    EXPECT_GT(frame->shownMenuWidth(), 56);
    EXPECT_LT(frame->shownMenuWidth(), 232);
    // The column's real width is the spring's fractional width rounded to whole points.
    EXPECT_EQ(frame->menuColumn()->width(), std::lround(frame->shownMenuWidth()));
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    EXPECT_FALSE(frame->isAnimating());
    EXPECT_EQ(frame->menuColumn()->width(), 56);
    // At 1040 the list keeps its stored 330 once the menu has collapsed.
    EXPECT_EQ(frame->listBlock()->width(), 330);

    // Crossing 904 springs too; a change of the list width during the spring moves where it ends.
    window->state().setMenuExpanded(true);
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    // 900 is below 904, so the preferred expanded menu must collapse, again by spring.
    window->resize(900, 680);
    QApplication::processEvents();
    ASSERT_TRUE(frame->isAnimating());
    // Changed mid-spring: the spring's end follows the new list width, as the 250 after settling
    // shows.
    window->state().setListWidth(250);
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    EXPECT_EQ(frame->menuColumn()->width(), 56);
    EXPECT_EQ(frame->listBlock()->width(), 250);

    // Any other change takes effect at once.
    window->state().setListWidth(300);
    // With no spring running, a list width change lays out at once without starting one.
    EXPECT_FALSE(frame->isAnimating());
    EXPECT_EQ(frame->listBlock()->width(), 300);
}

// The opacity `widget` is drawn at: 1 without an opacity effect.
double opacityOf(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // Widgets without an effect count as fully opaque.
    return effect ? effect->opacity() : 1;
}

// The sidebar and the rail cross-fade as the spring moves the column's width: the arriving one is as opaque as the
// width has come of its way, the leaving one the rest, and the leaving one is gone once the width has arrived.
// Rendered about halfway, light and dark.
TEST_F(MainWindowFrameTest, TheMenusTwoFacesCrossFadeWithItsSpring) {
    rig.unlock();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        auto window = makeWindow(1040);
        // Each round makes a new window, but the state keeps the preference the previous round
        // left off, so it is turned on again here.
        window->state().setMenuExpanded(true);  // the preference the previous round turned off
        // Settled, so the expanded sidebar is the column's only face when the collapse begins.
        rig.time.advance(LayoutSpring::settleSeconds);
        MainWorkspace* frame = workspace(*window);
        auto* column = qobject_cast<MenuColumn*>(frame->menuColumn());
        ASSERT_TRUE(column && column->isExpanded() && !column->leaving());
        // QPointer becomes null when the sidebar is deleted, which the end of the round checks.
        QPointer<QWidget> sidebar(column->content());

        window->state().setMenuExpanded(false);  // the title band's toggle
        ASSERT_TRUE(frame->isAnimating());
        // The collapse keeps the old sidebar as the leaving face and installs the rail as the new
        // content at once.
        ASSERT_EQ(column->leaving(), sidebar.data());
        QWidget* rail = column->content();
        ASSERT_NE(rail, sidebar.data());
        bool rendered = false;
        while (frame->isAnimating() && column->leaving()) {
            // The fraction of the way travelled: with widths 232 and 56, a column at 144 wide
            // gives (232-144)/176 = 0.5.
            const double way = (MenuColumn::expandedWidth - column->width()) /
                               double(MenuColumn::expandedWidth - MenuColumn::collapsedWidth);
            EXPECT_NEAR(column->fadeLevel(), way, 1e-9);
            EXPECT_NEAR(opacityOf(rail), column->fadeLevel(), 1e-9);
            EXPECT_NEAR(opacityOf(sidebar), 1 - column->fadeLevel(), 1e-9);
            EXPECT_TRUE(sidebar->isVisible() && rail->isVisible());
            // Renders one frame once the fade is at least 0.4 in, near halfway; the flag keeps it
            // to one picture per appearance.
            if (!rendered && column->fadeLevel() >= 0.4) {
                render(window.get(), QStringLiteral("menu-cross-fade-%1").arg(dark ? "dark" : "light"));
                rendered = true;
            }
            // One simulated 60 Hz frame of spring time per loop pass.
            rig.time.advance(1.0 / 60);
            QApplication::processEvents();  // as the event loop does between two frames
        }
        EXPECT_TRUE(rendered) << "the fade went by in a single step";
        rig.time.advance(LayoutSpring::settleSeconds);
        // Past settling, the column is at its collapsed width, the sidebar no longer leaves and
        // the rail is fully opaque.
        EXPECT_EQ(column->width(), MenuColumn::collapsedWidth);
        EXPECT_FALSE(column->leaving());
        EXPECT_EQ(column->fadeLevel(), 1);
        EXPECT_EQ(opacityOf(rail), 1);
        // The leaving face is only gone after deferred deletions run, so they are flushed before
        // checking the QPointer.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sidebar.isNull()) << "the sidebar outlived the fade";
    }
    // Resets the appearance so later tests start light.
    useAppearance(false);
}

// Without the spring (a window not shown) the faces switch at once.
TEST_F(MainWindowFrameTest, AMenuSwitchWithoutTheSpringIsImmediate) {
    rig.unlock();
    auto window = makeWindow(1040);
    // Hidden, the workspace does not run the spring, so the switch below completes within the
    // call.
    window->hide();
    auto* column = qobject_cast<MenuColumn*>(workspace(*window)->menuColumn());
    window->state().setMenuExpanded(false);
    EXPECT_FALSE(column->isExpanded());
    EXPECT_FALSE(column->leaving());
    EXPECT_EQ(column->fadeLevel(), 1);
}

// The colour of the workspace's backdrop where nothing falls on it.
QColor plainBackdrop() {
    // Paints the block backdrop over the canvas colour in one pixel, giving the colour a bare
    // stretch of workspace shows even when the backdrop is translucent.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Theme::canvas());
    QPainter(&pixel).fillRect(0, 0, 1, 1, Block::backdrop());
    return pixel.pixelColor(0, 0);
}

// A faint shadow falls just below the menu column, expanded and collapsed, as below the cards beside it (in the
// light appearance: in the dark one black at 0.05 hardly shows, there as under the cards).
TEST_F(MainWindowFrameTest, TheMenuColumnCastsAFaintShadow) {
    rig.unlock();
    // 1040 shows the expanded menu and 720 the collapsed one.
    for (int width : {1040, 720}) {
        SCOPED_TRACE(width);
        auto window = makeWindow(width);
        MainWorkspace* frame = workspace(*window);
        const QImage picture = frame->grab().toImage();
        const QRect column = frame->menuColumn()->geometry();
        // Two points below the column's last row lie in the 8-point margin above the window's
        // bottom edge, where only the shadow falls.
        const QColor below = picture.pixelColor(column.center().x(), column.bottom() + 2);
        const QColor list = picture.pixelColor(frame->listBlock()->geometry().center().x(), column.bottom() + 2);
        // Darker than the bare backdrop by more than one lightness step, so a shadow is there and
        // not rounding noise.
        EXPECT_LT(below.lightness(), plainBackdrop().lightness() - 1) << "no shadow under the menu";
        // Sampled on the same row under the list card, so the menu's shadow must match the cards'
        // within 2.
        EXPECT_NEAR(below.lightness(), list.lightness(), 2) << "the menu's shadow is not the cards' shadow";
    }
}

TEST_F(MainWindowFrameTest, DraggingTheHandleWritesTheListWidthWithinItsBounds) {
    rig.unlock();
    auto window = makeWindow(1040);
    MainWorkspace* frame = workspace(*window);
    SplitHandle* handle = frame->splitHandle();
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(handle->accessibleName(), "Resize the list");
    // Eight points in is the middle of the 16-point handle, at a height well inside it.
    const QPointF start = handle->mapToGlobal(QPoint(8, 300));
    int writes = 0;
    // Counts each write to the list width, to tell a drag that writes from a click that does not.
    QObject::connect(&window->state(), &MainWindowState::listWidthChanged, [&] { ++writes; });

    // A press without travel is a click, not a drag (pointer positions arrive in whole points).
    sendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, start, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseButtonRelease, start, Qt::NoButton);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(frame->listBlock()->width(), 330);

    struct Step {
        double dx;
        double written;
    };
    sendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Each dx is measured from the press point, not from the last step: 330+20 = 350; 330+200 =
    // 530 is held to 376 at 1040; 330-300 = 30 is raised to 240; 330-40 = 290.
    for (const Step& step : {Step{20, 350}, Step{200, 376}, Step{-300, 240}, Step{-40, 290}}) {
        SCOPED_TRACE(step.dx);
        // The 3-point vertical travel shows only horizontal movement counts.
        sendMouse(handle, QEvent::MouseMove, start + QPointF(step.dx, 3), Qt::LeftButton);
        EXPECT_EQ(window->state().listWidth(), step.written);
        EXPECT_EQ(frame->listBlock()->width(), step.written);
    }
    sendMouse(handle, QEvent::MouseButtonRelease, start + QPointF(-40, 3), Qt::NoButton);
    EXPECT_FALSE(handle->dragging());
    // Four writes, one per move; the release adds none.
    EXPECT_EQ(writes, 4);
    // The dragged width reaches the settings, stored as a double.
    EXPECT_EQ(rig.settings.value(MainWindowState::listWidthKey)->get<double>(), 290);

    // Narrowed to the least, the list gives way; widened again, it comes back to the dragged width.
    window->resize(720, 680);
    QApplication::processEvents();
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    // At 720 the list shows its least width of 240 while 290 stays stored.
    EXPECT_EQ(frame->listBlock()->width(), 240);
    window->resize(1040, 680);
    QApplication::processEvents();
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    // Widened again, the stored 290 shows once more, since it was never overwritten.
    EXPECT_EQ(frame->listBlock()->width(), 290);

    // A stored width beyond what the window allows: the drag starts from the width shown and replaces it.
    window->state().setListWidth(600);
    QApplication::processEvents();
    // 600 stored is shown as 376 at 1040, the same cap as in the column table.
    EXPECT_EQ(frame->listBlock()->width(), 376);
    // The handle moved when the list shrank, so the press point is taken again.
    const QPointF again = handle->mapToGlobal(QPoint(8, 300));
    sendMouse(handle, QEvent::MouseButtonPress, again, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, again + QPointF(-6, 0), Qt::LeftButton);
    sendMouse(handle, QEvent::MouseButtonRelease, again + QPointF(-6, 0), Qt::NoButton);
    // The drag starts from the shown 376, not the stored 600: 376-6 = 370 replaces it.
    EXPECT_EQ(window->state().listWidth(), 370);
}

TEST_F(MainWindowFrameTest, TheDetailPaneFollowsTheSelectionAndLockingClearsOnlyTheSelectedItem) {
    rig.unlock();
    const ItemOverview mail = add("Mail", {{"password", "pw"}});
    auto window = makeWindow(1040);
    MainWindowState& state = window->state();
    auto pane = [&] { return workspace(*window)->detailPane(); };
    // With no selection the pane starts on the Overview with its cards.
    EXPECT_EQ(pane()->kind(), DetailContent::Kind::overview);
    EXPECT_TRUE(qobject_cast<OverviewCards*>(pane()->overviewPage()));

    state.setSelection(SidebarSelection::all());
    EXPECT_EQ(pane()->kind(), DetailContent::Kind::empty);
    // "All" with no item selected shows the empty state's prompt.
    EXPECT_EQ(qobject_cast<EmptyState*>(pane()->emptyState())->titleLabel()->text(), "Select an item");
    state.setSelectedItem(mail.id());
    ASSERT_EQ(pane()->kind(), DetailContent::Kind::item);
    EXPECT_EQ(pane()->itemPage()->overview().id(), mail.id());

    // A query set before the lock shows that the lock keeps it.
    state.setQuery("mai");
    session->lock();
    EXPECT_TRUE(window->showsLockScreen());
    // Locking clears only the selected item; the sidebar selection and query survive, as checked
    // after the unlock.
    EXPECT_FALSE(state.selectedItem());
    rig.unlock();
    EXPECT_EQ(state.selection(), SidebarSelection::all());
    EXPECT_EQ(state.query(), "mai");
    // With no item after the unlock the pane falls back to the empty state, not the item page.
    EXPECT_EQ(pane()->kind(), DetailContent::Kind::empty);

    state.setSelectedItem(mail.id());
    state.setSelection(SidebarSelection::home());
    // Changing the sidebar selection drops the selected item, so the pane returns to the Overview
    // for home.
    EXPECT_FALSE(state.selectedItem());
    EXPECT_EQ(pane()->kind(), DetailContent::Kind::overview);
}

TEST_F(MainWindowFrameTest, TheNewItemSheetKeepsWhatWasTypedWhenTheSaveFailsAndSelectsTheSavedItem) {
    rig.unlock();
    // Dereferenced directly: the category must save for the test to mean anything.
    const UUID category = *session->saveCategory(std::nullopt, "Work", "folder", "blue");
    auto window = makeWindow(1040);
    MainWindowState& state = window->state();
    ItemSheets* sheets = workspace(*window)->sheets();
    // Opening the sheet while a category is selected gives the new item's form that category.
    state.setSelection(SidebarSelection::category(category));
    // Setting a type on the state is what opens the new-item sheet.
    state.setCreatingType(ItemType::login);
    ASSERT_TRUE(sheets->newItemSheet());
    EXPECT_TRUE(sheets->newItemSheet()->isVisible());
    EXPECT_TRUE(sheets->newItemSheet()->isModal());
    ItemEditor* editor = sheets->newItemEditor();
    EXPECT_EQ(editor->heading(), "New Login");
    EXPECT_EQ(editor->form().categoryID, category);
    editor->titleField()->setText("Bank");
    qobject_cast<QLineEdit*>(editor->fieldEditor("password"))->setText("typed secret");
    qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"))->setPlainText("first line\nsecond line");

    // Broken only after everything is typed, so the failure hits the save itself.
    auto repair = breakItemsFolder();
    editor->saveButton()->click();
    QApplication::processEvents();
    // The sheet, its editor and the creating type all survive the failed save.
    ASSERT_TRUE(sheets->newItemSheet()) << "the sheet stays open";
    EXPECT_TRUE(sheets->newItemSheet()->isVisible());
    EXPECT_EQ(sheets->newItemEditor(), editor);
    EXPECT_EQ(state.creatingType(), ItemType::login);
    EXPECT_FALSE(editor->saveError()->isHidden());
    // The editor shows the session's own last error text.
    EXPECT_EQ(editor->saveError()->text(), session->lastError());
    EXPECT_EQ(editor->titleField()->text(), "Bank");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->fieldEditor("password"))->text(), "typed secret");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(editor->fieldEditor("notes"))->toPlainText(), "first line\nsecond line");
    // Nothing reached the store and no item was selected.
    EXPECT_TRUE(session->items().empty());
    EXPECT_FALSE(state.selectedItem());
    render(sheets->newItemSheet(), "main-window-new-item-save-failed-light");

    // The same editor saves again after the repair, still holding what was typed.
    repair();
    editor->saveButton()->click();
    QApplication::processEvents();
    // A successful save closes the sheet, clears the creating type and selects the new item.
    EXPECT_FALSE(sheets->newItemSheet());
    EXPECT_FALSE(state.creatingType());
    ASSERT_EQ(session->items().size(), 1u);
    const ItemOverview saved = session->items()[0];
    EXPECT_EQ(saved.title, "Bank");
    EXPECT_EQ(saved.categoryID, category);
    EXPECT_EQ(session->store()->details(saved.id()).fields.at("password"), "typed secret");
    EXPECT_EQ(state.selectedItem(), saved.id());
    EXPECT_EQ(workspace(*window)->detailPane()->kind(), DetailContent::Kind::item);
}

TEST_F(MainWindowFrameTest, TheItemPagesEditOpensTheEditSheetOverTheStoredDetails) {
    rig.unlock();
    const ItemOverview mail = add("Mail", {{"password", "old"}});
    auto window = makeWindow(1040);
    MainWindowState& state = window->state();
    ItemSheets* sheets = workspace(*window)->sheets();
    state.setSelection(SidebarSelection::all());
    state.setSelectedItem(mail.id());
    ItemDetailView* page = workspace(*window)->detailPane()->itemPage();
    ASSERT_TRUE(page);
    (page->showsLabelledActions() ? static_cast<QAbstractButton*>(page->editPill())
                                  : static_cast<QAbstractButton*>(page->editIcon()))
        ->click();
    // The edit control sets the editing state, which opens the edit sheet.
    ASSERT_TRUE(state.editing());
    ASSERT_TRUE(sheets->editSheet());
    ItemEditor* editor = sheets->editEditor();
    EXPECT_EQ(editor->heading(), "Edit Login");
    EXPECT_EQ(editor->titleField()->text(), "Mail");
    auto* password = qobject_cast<QLineEdit*>(editor->fieldEditor("password"));
    EXPECT_EQ(password->text(), "old");

    // Saved, the sheet closes, the item keeps its page and the page shows the change.
    editor->titleField()->setText("Mail at work");
    password->setText("new");
    editor->saveButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(sheets->editSheet());
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(state.selectedItem(), mail.id());
    EXPECT_EQ(session->items()[0].title, "Mail at work");
    EXPECT_EQ(session->store()->details(mail.id()).fields.at("password"), "new");

    // Cancel changes nothing and closes the sheet.
    state.setEditing(session->items()[0]);
    sheets->editEditor()->titleField()->setText("Never kept");
    sheets->editEditor()->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(sheets->editSheet());
    EXPECT_FALSE(state.editing());
    EXPECT_EQ(session->items()[0].title, "Mail at work");

    // An item whose details cannot be read: the sheet says so and offers no save.
    rig.spoilDetails(mail.id());
    state.setEditing(session->items()[0]);
    ASSERT_TRUE(sheets->editEditor());
    ASSERT_TRUE(sheets->editEditor()->unreadableNotice());
    EXPECT_FALSE(sheets->editEditor()->saveButton()->isEnabled());
    EXPECT_EQ(sheets->editEditor()->fieldEditor("password"), nullptr);
}

TEST_F(MainWindowFrameTest, TheItemPageCarriesTheSyncButtonWhileASyncMethodIsSetUp) {
    rig.unlock();
    const ItemOverview mail = add("Mail", {{"password", "pw"}});
    auto window = makeWindow(1040);
    window->state().setSelection(SidebarSelection::all());
    window->state().setSelectedItem(mail.id());
    ItemDetailView* page = workspace(*window)->detailPane()->itemPage();
    ASSERT_TRUE(page);
    // No remote is set up, so the page has no sync button.
    EXPECT_EQ(page->syncButton(), nullptr);

    // Setting a folder remote makes the page add the button after queued events run.
    sync->apply(RemoteConfig::folder(rig.dataHome() / "remote"), std::nullopt, false);
    QApplication::processEvents();
    ASSERT_TRUE(page->syncButton());
    EXPECT_EQ(page->syncButton()->labelText(), "Sync allowed");
    window->resize(720, 680);  // a narrow pane: round icons, the sync button among them
    QApplication::processEvents();
    rig.time.advance(LayoutSpring::settleSeconds + 0.1);
    EXPECT_FALSE(page->showsLabelledActions());
    ASSERT_TRUE(page->syncButton());
    EXPECT_TRUE(qobject_cast<IconButton*>(page->syncButton()->button()));
    // The button follows a choice made through the coordinator without an event pass.
    sync->setChoice(SyncCoordinator::ItemSyncChoice::never, mail.id());
    EXPECT_EQ(page->syncButton()->choice(), SyncCoordinator::ItemSyncChoice::never);

    // Turning sync off removes the button again.
    sync->apply(RemoteConfig::off(), std::nullopt, false);
    QApplication::processEvents();
    EXPECT_EQ(page->syncButton(), nullptr);
}

TEST_F(MainWindowFrameTest, ASheetOpenWhenTheVaultLocksGoesWithTheWorkspaceAndOpensAfreshAfterTheUnlock) {
    rig.unlock();
    auto window = makeWindow(1040);
    window->state().setCreatingType(ItemType::apiKey);
    // Watched through QPointer to observe that the lock deletes the sheet.
    QPointer<QDialog> sheet = workspace(*window)->sheets()->newItemSheet();
    ASSERT_TRUE(sheet);
    workspace(*window)->sheets()->newItemEditor()->titleField()->setText("Typed before the lock");

    session->lock();
    // Deletion is deferred, so it is flushed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    // The lock keeps the creating type though the sheet is gone.
    EXPECT_EQ(window->state().creatingType(), ItemType::apiKey);

    // After the unlock a new sheet opens for the kept type, with an empty title: the typed text is
    // not kept.
    rig.unlock();
    ItemSheets* sheets = workspace(*window)->sheets();
    ASSERT_TRUE(sheets->newItemSheet());
    EXPECT_EQ(sheets->newItemEditor()->heading(), "New API Key");
    EXPECT_TRUE(sheets->newItemEditor()->titleField()->text().isEmpty());
}

TEST_F(MainWindowFrameTest, Renderings) {
    // Unlocked, the item's page at 720 and 1040 and the Overview's place at 904.
    auto renderAll = [&](const QString& face, std::optional<UUID> item) {
        for (int width : {720, 904, 1040}) {
            for (bool dark : {false, true}) {
                useAppearance(dark);
                auto window = makeWindow(width);
                // At 904 no item is selected, so that width renders the Overview instead of the
                // item page.
                if (item && width != 904) {
                    window->state().setSelection(SidebarSelection::all());
                    window->state().setSelectedItem(item);
                    // Runs due scheduled work so the item page has loaded its details before
                    // rendering.
                    rig.time.runDue();  // the page loads its details
                    QApplication::processEvents();
                }
                // Checked only in the unlocked round, where the workspace is asked.
                if (item) {
                    EXPECT_FALSE(workspace(*window)->isAnimating());
                }
                const QImage picture =
                    render(window.get(),
                           QStringLiteral("main-window-%1-%2-%3").arg(face).arg(width).arg(dark ? "dark" : "light"));
                // The picture is as wide as the window it was taken of.
                EXPECT_EQ(picture.width(), width);
                EXPECT_TRUE(showsSomething(picture));
                expectEveryLabelShowsItsText(window.get());
            }
        }
        // Resets the appearance so the next round and later tests start light.
        useAppearance(false);
    };
    // The vault is still locked here, so this round renders the lock screen.
    renderAll("locked", std::nullopt);
    rig.unlock();
    // Unlocked, with one login carrying a password and notes to show on its page.
    renderAll("unlocked", add("Mail", {{"password", "pw"}, {"notes", "Shared desk"}}).id());
}

}  // namespace
}  // namespace drovane::test
