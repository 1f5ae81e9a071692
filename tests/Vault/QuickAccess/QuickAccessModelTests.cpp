#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccess/QuickAccessWindow.h"
#include "QuickAccess/VaultQuickAccessActions.h"
#include "QuickAccessDoubles.h"
#include "QuickAccessItems.h"
#include "Session/Clipboard.h"
#include "Session/ClipboardAccess.h"
#include "Session/FieldTyper.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"

namespace drovane {
namespace {

using test::application;
using test::RecordingClipboard;
using test::ScriptedWorkspace;

constexpr int64_t ownProcess = 4242;

// The panel's window without a screen: presenting it makes it key at once, and it takes the frontmost place.
class StandInWindow : public QuickAccessWindow {
  public:
    StandInWindow(QuickAccessController& controller, ScriptedWorkspace& workspace)
        : controller(controller), workspace(workspace) {}
    // The front application is saved only on the first presenting; a second presenting would
    // otherwise save this program's own window as the one to give the front back to.
    void present() override {
        workspace.events.push_back("present");
        if (!presented) underneath = workspace.frontmost;
        presented = true;
        workspace.frontmost = application("drovane", "Drovane", ownProcess);
    }
    // Gives the front back and tells the controller the panel hid, as a real window would; when
    // not presented it does nothing, so tests call it freely to reset.
    void dismiss() override {
        if (!presented) return;
        presented = false;
        workspace.frontmost = underneath;
        controller.panelDidHide();
    }
    bool isPresented() const override { return presented; }

    QuickAccessController& controller;
    ScriptedWorkspace& workspace;
    bool presented = false;
    std::optional<RunningApplication> underneath;
};

// One call to the typer: the text, the application it was aimed at, and whether the panel was
// still presented at that moment.
struct Typed {
    std::string text;
    RunningApplication target;
    bool panelWasShown;
};

// The session's typer, handing each typing to `onType`.
class CallbackTyper : public FieldTyper {
  public:
    explicit CallbackTyper(std::function<void(const std::string&, const RunningApplication&)> onType)
        : onType(std::move(onType)) {}
    void type(const std::string& text, const RunningApplication& application) override { onType(text, application); }

    std::function<void(const std::string&, const RunningApplication&)> onType;
};

class QuickAccessModelTest : public testing::Test {
  protected:
    // Runs after every member is built, so the window is installed into the controller the model
    // already holds; XTerm is put in front so each showing has a target.
    void SetUp() override {
        rig.settings.setAutoTypeEnabled(true);
        rig.settings.setClipboardSeconds(30);
        controller.install(window);
        xterm = application("debian-xterm.desktop", "XTerm");
        workspace.frontmost = xterm;
    }

    VaultSession& session() { return rig.session(); }
    void unlockWith(const std::vector<test::QuickAccessItem>& items) {
        rig.unlock();
        saved = test::addItems(session(), items);
    }
    std::vector<std::string> resultTitles() {
        std::vector<std::string> titles;
        for (const ItemOverview& item : model.results()) titles.push_back(item.title);
        return titles;
    }
    std::string selectedTitle() {
        const auto item = model.selectedItem();
        return item ? item->title : "";
    }
    void selectTitle(const std::string& title) {
        for (const ItemOverview& item : model.results()) {
            // Stops at the first result with that title; titles are assumed unique within a test.
            if (item.title == title) return model.select(item.id());
        }
        // FAIL ends only this helper, not the calling test, which then goes on with the selection
        // unchanged.
        FAIL() << "no result " << title;
    }
    // Runs the typing in the background and delivers its answer.
    void finishTyping() { rig.background.runAll(); }

    // Typing goes through the session (typeField), which hands it to this typer on the executor.
    CallbackTyper typer{[this](const std::string& text, const RunningApplication& target) {
        // The hook runs before the typing is recorded, so a hook that throws ends the call with
        // nothing recorded, and its message is what the model later shows.
        if (typingFails) typingFails();
        typed.push_back({text, target, window.presented});
    }};
    test::SessionRig rig;
    // The session comes first: the actions and the model below hold it.
    const bool sessionStarted = [this] {
        rig.makeVault(rig.defaultVault());
        rig.start([this](VaultSession::Services& services) { services.fieldTyper = &typer; });
        return true;
    }();
    ScriptedWorkspace workspace;
    QuickAccessController controller{workspace, ownProcess};
    StandInWindow window{controller, workspace};
    RecordingClipboard clipboardAccess;
    // Built on the rig's virtual time, so the clipboard's timed clearing happens only when a test
    // advances that time.
    Clipboard clipboard{clipboardAccess, rig.time};
    std::vector<Typed> typed;
    std::function<void()> typingFails;
    VaultQuickAccessActions actions{{rig.session(), clipboard, rig.settings}};
    QuickAccessModel model{{rig.session(), actions, controller, rig.settings, rig.time}};
    RunningApplication xterm;
    std::vector<ItemOverview> saved;
};

TEST_F(QuickAccessModelTest, ShowingRemembersTheApplicationInFrontBeforeThePanelTakesTheKeyboard) {
    struct FrontCase {
        const char* name;
        std::optional<RunningApplication> frontmost;
        std::optional<std::string> remembered;  // desktop-file id
    };
    const FrontCase cases[] = {
        {"another application", application("debian-xterm.desktop", "XTerm"), "debian-xterm.desktop"},
        {"a window without a desktop entry or class", application("", "", 91), std::nullopt},
        {"this program's own window", application("drovane", "Drovane", ownProcess), std::nullopt},
        {"no active window", std::nullopt, std::nullopt},
    };
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Dismissing first makes each toggle a showing; otherwise the toggle of the second case
        // would hide the panel that the first one showed.
        window.dismiss();
        workspace.frontmost = c.frontmost;
        workspace.events.clear();
        controller.toggle();
        EXPECT_EQ(workspace.events, (std::vector<std::string>{"frontmost", "present"}));
        // Only an application with a desktop-file id that is not this program is remembered by id.
        EXPECT_EQ(controller.frontmostBundleID(), c.remembered);
        // The application itself is kept for any front window except this program's own, even one
        // without a desktop entry.
        EXPECT_EQ(controller.frontmostApp().has_value(),
                  c.frontmost.has_value() && c.frontmost->processID != ownProcess);
    }
    // The hot key again hides the panel and keeps what was remembered.
    window.dismiss();
    workspace.frontmost = xterm;
    // The second toggle hides the panel without asking the workspace again, so the remembered id
    // survives.
    controller.toggle();
    controller.toggle();
    EXPECT_FALSE(window.presented);
    EXPECT_EQ(controller.frontmostBundleID(), "debian-xterm.desktop");
}

TEST_F(QuickAccessModelTest, NothingIsShownBeforeThePanelIsInstalled) {
    // A controller with no window installed: none of its calls may ask the workspace or report a
    // showing.
    QuickAccessController bare(workspace, ownProcess);
    int shown = 0;
    QObject::connect(&bare, &QuickAccessController::didShow, [&] { ++shown; });
    workspace.events.clear();
    bare.toggle();
    bare.show();
    bare.hide();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(workspace.events.empty());
}

TEST_F(QuickAccessModelTest, ItemsLinkedToTheApplicationInFrontComeFirstAndTheFirstIsSelected) {
    unlockWith({{.title = "Mail", .favorite = true},
                {.title = "Shell key", .bundleIDs = {"debian-xterm.desktop"}, .age = 50},
                {.title = "Server root", .bundleIDs = {"debian-xterm.desktop"}, .favorite = true, .age = 90},
                {.title = "Bank"}});
    controller.show();
    // Among the linked items the favorite Server root outranks the newer Shell key; among the rest
    // the favorite Mail outranks the newer Bank.
    EXPECT_EQ(resultTitles(), (std::vector<std::string>{"Server root", "Shell key", "Mail", "Bank"}));
    EXPECT_EQ(selectedTitle(), "Server root");
    EXPECT_EQ(model.prompt(), "Items for XTerm");
    EXPECT_EQ(model.appName(), "XTerm");

    // Over an application no item is linked to, the capsule still names it.
    window.dismiss();
    workspace.frontmost = application("firefox-esr.desktop", "Firefox ESR", 88);
    controller.show();
    // Nothing is linked to Firefox, so the favorite Mail heads the list.
    EXPECT_EQ(resultTitles().front(), "Mail");
    EXPECT_EQ(model.prompt(), "Search Drovane");
    EXPECT_EQ(model.appName(), "Firefox ESR");

    // Typing narrows the results and selects the first of them.
    model.setQuery("sh");
    EXPECT_EQ(resultTitles(), (std::vector<std::string>{"Shell key"}));
    EXPECT_EQ(selectedTitle(), "Shell key");
}

TEST_F(QuickAccessModelTest, ResultsStopAtEightAndBlankQueriesListEverything) {
    std::vector<test::QuickAccessItem> many;
    // Eleven items, ages 0 to 10, so the list is ranked by recency and only the eight newest fit.
    for (int i = 0; i < 11; ++i) many.push_back({.title = "Item " + std::to_string(i), .age = double(i)});
    unlockWith(many);
    controller.show();
    EXPECT_EQ(model.results().size(), 8u);
    const auto everything = resultTitles();
    // A query of only spaces counts as blank and gives the same list as no query.
    model.setQuery("   ");
    EXPECT_EQ(resultTitles(), everything);
    model.setQuery("zzz");
    EXPECT_TRUE(model.results().empty());
    EXPECT_FALSE(model.selectedItem());
    // An empty list after a query and an empty list without one are told apart in the text.
    EXPECT_EQ(model.emptyText(), "No matches");
    model.setQuery("");
    EXPECT_EQ(model.emptyText(), "No items yet");
}

TEST_F(QuickAccessModelTest, ArrowsMoveTheSelectionAndStopAtEitherEnd) {
    // Ages 0, 1, 2 rank the results as A, B, C.
    unlockWith({{.title = "A"}, {.title = "B", .age = 1}, {.title = "C", .age = 2}});
    controller.show();
    struct MoveCase {
        std::optional<std::string> from;  // none: nothing selected
        int delta;
        std::string to;
    };
    const MoveCase cases[] = {
        {"A", -1, "A"}, {"A", +1, "B"},          {"C", +1, "C"},
        {"C", -1, "B"}, {std::nullopt, +1, "B"}, {std::nullopt, -1, "A"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.from.value_or("none") + " by " + std::to_string(c.delta));
        if (c.from) {
            selectTitle(*c.from);
        } else {
            // Emptying and restoring the query selects the first result again, then select() with
            // an unknown id replaces that selection.
            model.setQuery("zzz");
            model.setQuery("");
            model.select(UUID::random());  // a selection that is not among the results counts as none
        }
        model.move(c.delta);
        EXPECT_EQ(selectedTitle(), c.to);
    }
}

TEST_F(QuickAccessModelTest, ReturnWithEachModifierCopiesOrTypesTheRightValue) {
    unlockWith({{.title = "GitHub",
                 .username = "octo",
                 .fields = {{"password", "hunter2"}, {"totpSeed", "JBFHX9CSUMMI2IFV"}}}});
    struct KeyCase {
        Qt::KeyboardModifiers modifiers;
        const char* copied;  // on the clipboard afterwards, or null
        const char* typed;   // typed into the xterm, or null
    };
    // Plain Return copies the password, Control the username, Meta the one-time code even with
    // Control; Shift types the password even with Control, Alt types the username even with Meta.
    const KeyCase cases[] = {
        {Qt::NoModifier, "hunter2", nullptr},    {Qt::ControlModifier, "octo", nullptr},
        {Qt::MetaModifier, "code", nullptr},     {Qt::ControlModifier | Qt::MetaModifier, "code", nullptr},
        {Qt::ShiftModifier, nullptr, "hunter2"}, {Qt::ShiftModifier | Qt::ControlModifier, nullptr, "hunter2"},
        {Qt::AltModifier, nullptr, "octo"},      {Qt::AltModifier | Qt::MetaModifier, nullptr, "octo"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        // clear() empties the text but leaves the copy count, so each case starts with an empty
        // clipboard.
        clipboardAccess.clear();
        typed.clear();
        window.dismiss();
        controller.show();
        model.pressReturn(c.modifiers);
        finishTyping();
        if (c.copied && std::string(c.copied) == "code") {
            EXPECT_EQ(clipboardAccess.text.size(), 6) << clipboardAccess.text.toStdString();
            EXPECT_EQ(model.copiedTitle(), "GitHub (one-time code)");
        } else if (c.copied) {
            EXPECT_EQ(clipboardAccess.text, c.copied);
            EXPECT_EQ(model.copiedTitle(), "GitHub");
        } else {
            // A case that copies nothing leaves either no copies at all or the clipboard emptied
            // before this case.
            EXPECT_EQ(clipboardAccess.copies == 0 || clipboardAccess.text.isEmpty(), true);
        }
        if (c.typed) {
            ASSERT_EQ(typed.size(), 1u);
            EXPECT_EQ(typed[0].text, c.typed);
            EXPECT_TRUE(typed[0].target.isSameApplication(xterm));
            // The panel hides before the typing, so the keystrokes reach XTerm and not the panel.
            EXPECT_FALSE(typed[0].panelWasShown);  // hidden before anything was typed
            EXPECT_FALSE(window.presented);
            EXPECT_FALSE(model.typeError());
        } else {
            EXPECT_TRUE(typed.empty());
        }
        EXPECT_FALSE(model.typeError()) << model.typeError()->toStdString();
    }
}

TEST_F(QuickAccessModelTest, ACopyIsConfirmedThenThePanelHidesAndTheClipboardIsClearedLater) {
    unlockWith({{.title = "Bank"}});
    rig.settings.setClipboardSeconds(12);
    controller.show();
    model.pressReturn(Qt::NoModifier);
    EXPECT_EQ(clipboardAccess.text, "pw-Bank");
    EXPECT_EQ(model.copiedTitle(), "Bank");
    // Just before closeDelay the confirmation is still up; the last 0.01 seconds hides the panel.
    rig.time.advance(QuickAccessModel::closeDelay - 0.01);
    EXPECT_TRUE(window.presented);
    rig.time.advance(0.01);
    EXPECT_FALSE(window.presented);
    EXPECT_EQ(model.copiedTitle(), "Bank");  // hiding keeps the state until the next showing
    // Twelve more seconds passes the clipboard time counted from the copy, so the copied password
    // is gone.
    rig.time.advance(12);
    EXPECT_EQ(clipboardAccess.text, "");

    // Called up again within the delay, the panel stays up.
    controller.show();
    // A second copy plans another close; dismissing and showing again within the delay must keep
    // that close from hiding the new showing, and the showing clears the copied state.
    model.pressReturn(Qt::NoModifier);
    window.dismiss();
    controller.show();
    EXPECT_FALSE(model.copiedTitle());
    rig.time.advance(1);
    EXPECT_TRUE(window.presented);
}

TEST_F(QuickAccessModelTest, NothingToCopyIsSaidAndThePanelStaysOpen) {
    // One login without a username, one whose password is empty, and an API-key item that has only
    // notes.
    unlockWith({{.title = "No name", .username = std::nullopt},
                {.title = "Empty", .fields = {{"password", ""}}, .age = 1},
                {.title = "Key", .type = ItemType::apiKey, .fields = {{"notes", "n"}}, .age = 2}});
    controller.show();
    struct EmptyCase {
        const char* title;
        Qt::KeyboardModifiers modifiers;
        const char* said;
    };
    const EmptyCase cases[] = {
        {"No name", Qt::ControlModifier, "Nothing to copy: No name has no username"},
        {"Empty", Qt::NoModifier, "Nothing to copy: Empty has no password"},
        {"Key", Qt::NoModifier, "Nothing to copy: Key has no API key"},
        {"Key", Qt::MetaModifier, "Key has no one-time code"},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.said);
        controller.show();
        selectTitle(c.title);
        model.pressReturn(c.modifiers);
        EXPECT_EQ(model.typeError(), c.said);
        EXPECT_FALSE(model.copiedTitle());
        rig.time.advance(1);
        EXPECT_TRUE(window.presented);
        // The clipboard was never written in any case, so the count stays zero throughout.
        EXPECT_EQ(clipboardAccess.copies, 0);
    }
    // The hint follows the last selected item, the API key, so it names what Return would copy.
    EXPECT_EQ(model.copyHint(), "copy API key");
}

TEST_F(QuickAccessModelTest, AFailedTypingShowsThePanelAgainWithTheReason) {
    // Mail has no username, so typing it with Alt has nothing to type.
    unlockWith({{.title = "Mail", .username = std::nullopt}});
    struct TypingCase {
        const char* name;
        std::function<void()> prepare;
        Qt::KeyboardModifiers modifiers;
        const char* said;
    };
    const TypingCase cases[] = {
        {"auto-type off", [&] { rig.settings.setAutoTypeEnabled(false); }, Qt::ShiftModifier,
         "Auto-type is off. Enable it in Settings → General."},
        {"called up over this program", [&] { workspace.frontmost = application("drovane", "Drovane", ownProcess); },
         Qt::ShiftModifier, "No app to type into. Open Quick Access while the target app is in front."},
        {"no user name", [] {}, Qt::AltModifier, "This item has no username."},
        {"the target left the front",
         [&] { typingFails = [] { throw std::runtime_error("XTerm is no longer in front; nothing was typed."); }; },
         Qt::ShiftModifier, "XTerm is no longer in front; nothing was typed."},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.dismiss();
        rig.settings.setAutoTypeEnabled(true);
        workspace.frontmost = xterm;
        typingFails = nullptr;
        c.prepare();
        controller.show();
        // Every case, even those refused before anything is typed, hides the panel exactly once
        // and ends with it presented again.
        int hidings = 0;
        auto counting = QObject::connect(&controller, &QuickAccessController::didHide, [&] { ++hidings; });
        model.pressReturn(c.modifiers);
        finishTyping();
        // Disconnected before the next case, since the slot refers to this case's counter.
        QObject::disconnect(counting);
        EXPECT_EQ(hidings, 1);
        EXPECT_TRUE(window.presented);
        EXPECT_EQ(model.typeError(), c.said);
        // The panel comes back with an empty query, so the reason is shown over the full list.
        EXPECT_EQ(model.query(), "");
    }
}

// The session starts locked, so the panel shows the password face.
TEST_F(QuickAccessModelTest, TheLockedFaceUnlocksKeepsAWrongPasswordAndHidingWipesIt) {
    controller.show();
    EXPECT_FALSE(model.showsSearch());
    model.setPassword("wrong");
    model.submitPassword();
    // The unlock attempt waits on the background executor; the model stays busy until it runs.
    EXPECT_TRUE(model.isBusy());
    rig.background.runAll();
    EXPECT_FALSE(model.showsSearch());
    EXPECT_EQ(model.password(), "wrong");
    EXPECT_EQ(model.unlockError(), "Wrong password or corrupted data.");

    // Hiding wipes the typed password, so an auto-lock later finds none waiting.
    window.dismiss();
    EXPECT_EQ(model.password(), "");
    controller.show();
    EXPECT_FALSE(model.unlockError());

    model.setPassword(QString::fromStdString(test::SessionRig::masterPassword));
    model.submitPassword();
    rig.background.runAll();
    test::addItems(session(), {{.title = "First"}, {.title = "Second", .age = 1}});
    // Runs the virtual-time work now due; after it the model shows the search face with the items
    // saved after unlocking.
    rig.time.runDue();
    EXPECT_TRUE(model.showsSearch());
    EXPECT_EQ(model.password(), "");
    // First has age 0 and so ranks first and is selected.
    EXPECT_EQ(selectedTitle(), "First");

    // Locking while the panel is up brings the locked face back.
    session().lock();
    EXPECT_FALSE(model.showsSearch());
    EXPECT_TRUE(model.results().empty());
}

// Before the first vault there is no password to try: the panel offers the main window, where a vault is made.
TEST_F(QuickAccessModelTest, WithoutAVaultItOffersTheMainWindowInsteadOfAPassword) {
    // A second rig that starts without making a vault, so its session has none.
    test::SessionRig bare;
    bare.start();
    ASSERT_EQ(bare.session().state(), VaultSession::State::noVault);
    VaultQuickAccessActions bareActions{{bare.session(), clipboard, bare.settings}};
    int opened = 0;
    QuickAccessModel bareModel{
        {bare.session(), bareActions, controller, bare.settings, bare.time, [&] { ++opened; }}};
    controller.show();
    EXPECT_FALSE(bareModel.hasVault());
    bareModel.setPassword("anything");
    bareModel.submitPassword();
    // Submitting a password without a vault queues no background work and reports no error.
    EXPECT_EQ(bare.background.waiting(), 0u);
    EXPECT_FALSE(bareModel.unlockError());
    EXPECT_FALSE(bareModel.showsSearch());

    bareModel.openMainWindow();
    EXPECT_EQ(opened, 1);
    // Opening the main window hides the panel.
    EXPECT_FALSE(window.isPresented()) << "the panel makes way for the main window";

    // Once the vault is made, the panel has one.
    bare.session().createVault(QString::fromStdString(test::SessionRig::masterPassword));
    bare.background.runAll();
    EXPECT_TRUE(bareModel.hasVault());
    EXPECT_TRUE(bareModel.showsSearch());
}

TEST_F(QuickAccessModelTest, ActionsReadNothingFromALockedVault) {
    unlockWith({{.title = "Bank"}});
    const ItemOverview bank = saved.front();
    session().lock();
    // The overview was read while unlocked; copying from it after the lock must fail without
    // touching the clipboard.
    const auto result = actions.copy("password", bank);
    EXPECT_EQ(result.kind, QuickAccessActions::CopyResult::Kind::failed);
    EXPECT_EQ(result.failure, "The vault is locked.");
    EXPECT_EQ(clipboardAccess.copies, 0);
}

}  // namespace
}  // namespace drovane
