/*
 * Tests the General settings page over real settings storage, a real update manager, hot key and
 * autostart folder, all kept inside the test's temporary folder. The fixture points the home and
 * XDG folders there and registers the settings' defaults. makePage builds the update manager and
 * hot key on its first call, then a new page over them on every call. Each test drives the page
 * with mouse clicks and then checks what is stored, which rows are shown and the page's height
 * against the rule table. Some tests also render the page in light and dark appearance.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <fstream>
#include <memory>

#include "AppTest.h"
#include "ManualExecutor.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowClosingQuit.h"
#include "QuickAccess/HotKey.h"
#include "Session/AppSettings.h"
#include "Settings/GeneralPageRules.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Settings/GeneralSettings.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/StatusLine.h"
#include "UI/Shortcuts/ShortcutRecorder.h"
#include "Update/UpdateManager.h"
#include "VirtualScheduler.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

// The page's height for a height of the rule's table, with the Start at login row that every page has.
constexpr int withStartAtLogin(int height) { return height + GeneralPageRules::startAtLoginRowHeight; }

using test::render;

// The desktop's side of the hot key: grants every combination unless another program is said to hold them all.
class DesktopGrab : public HotKeyRegistration {
  public:
    // When true, every grab fails, which the hot key reports as a conflict with another program.
    bool heldElsewhere = false;
    QString unavailable;  // a desktop without a global hot key says why
    // A non-empty reason makes hotKey->isAvailable() false, as ADesktopWithoutAGlobalHotKeySaysSo
    // expects.
    QString unavailableReason() const override { return unavailable; }
    bool grab(const Shortcut&) override { return !heldElsewhere; }
    // Releasing has no effect here, so tests read the release from the HotKey's and the settings'
    // own state.
    void ungrab() override {}
};

class GeneralSettingsTest : public testing::Test {
  protected:
    GeneralSettingsTest() {
        // Paths the program derives from these variables land inside the test's folder, so its
        // config, data and cache files stay there.
        environment.set("HOME", (dir / "home").string());
        environment.set("XDG_CONFIG_HOME", (dir / "config").string());
        environment.set("XDG_DATA_HOME", (dir / "data").string());
        environment.set("XDG_CACHE_HOME", (dir / "cache").string());
        // Registered before any page exists, so a first page shows the default values.
        // FirstLaunchShowsTheDefaults checks that showing them writes none into defaults.json.
        settings.registerDefaults();
    }

    // A page over the program's services as they are at launch: the update manager with or without a key (made
    // with the test's first page), the hot key switched as stored.
    std::unique_ptr<GeneralSettings> makePage(bool updateKey = true) {
        // Only the first call builds the update manager and hot key. Later calls reuse them, so
        // updateKey matters only on a test's first page, and pages opened in the same test share
        // the hot key's registration.
        if (!updates) {
            // A key, or an empty string when the build is to have no update key. An empty key
            // makes the page omit its updates section.
            UpdateManager::Configuration configuration{updateKey ? "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=" : "",
                                                       *AppVersion::parse("1.4.2"),
                                                       dir / "cache",
                                                       {}};
            // The manager runs on the virtual scheduler and the manual executor, so a started
            // check stays in progress until background work is run;
            // CheckNowIsDisabledWhileACheckRuns relies on this.
            updates = std::make_unique<UpdateManager>(settings, time, background, quit, reveal, configuration);
            hotKey = std::make_unique<HotKey>(settings, grab);
        }
        // Reapplied on every call, so a test that changes the stored switch before makePage gets
        // the shared hot key in that state, registered or not.
        hotKey->setEnabled(settings.hotKeyEnabled());
        // The auto-type lambda reads typingAvailable each time the page asks, so a later change is
        // seen when the page reads it again. throughXWayland is copied here, so it must be set
        // before the page is made.
        auto page = std::make_unique<GeneralSettings>(GeneralSettings::Services{
            .settings = settings,
            .updates = *updates,
            .hotKey = *hotKey,
            .autostart =
                AutostartEntry(autostartFolder, "/opt/Drovane/bin/drovane", EntryFolders(dir / "entry-folders")),
            .autoTypeAvailable = [this] { return typingAvailable; },
            .autoTypeRequirement = QStringLiteral("Log in to an X11 session to use it."),
            .throughXWayland = throughXWayland});
        // The page can be shown and laid out, and its children become visible to its window,
        // without a window appearing on screen.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        // Lets show and layout events run before the caller inspects sizes and visibility.
        QApplication::processEvents();
        return page;
    }

    // A null widget counts as hidden. Visibility is judged relative to the page's window, so the
    // window need not be on screen.
    static bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    // Every section fits the page's height: the page's layout asks for no more than it has.
    static void expectContentFits(const GeneralSettings& page) {
        // A row shown or hidden reaches the page's layout one nesting level per turn of the event loop.
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
        // Compares the height the layout needs with the height the rule table gives the page. A
        // row that needs more would overflow.
        EXPECT_LE(page.layout()->minimumSize().height(), page.pageHeight());
        test::expectEveryLabelShowsItsText(&page);
    }

    // Member order matters: dir is built first because the environment, defaults and
    // autostartFolder use it. updates and hotKey are declared last, so they are destroyed before
    // the grab, settings and executors they hold references to.
    test::TempDir dir;
    test::EnvironmentGuard environment;
    UserDefaults defaults{dir / "defaults.json"};
    AppSettings settings{defaults};
    test::VirtualScheduler time;
    test::ManualExecutor background;
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    DesktopGrab grab;
    bool typingAvailable = true;
    bool throughXWayland = false;
    // Under the redirected XDG_CONFIG_HOME, so the start-at-login switch writes its entry inside
    // the test's folder.
    fs::path autostartFolder = dir / "config" / "autostart";
    // Null until the first makePage call.
    std::unique_ptr<UpdateManager> updates;
    std::unique_ptr<HotKey> hotKey;
};

TEST_F(GeneralSettingsTest, FirstLaunchShowsTheDefaults) {
    auto page = makePage();
    EXPECT_EQ(page->lockAfter()->shownTitle(), QStringLiteral("10 minutes"));
    EXPECT_EQ(page->clearClipboard()->shownTitle(), QStringLiteral("30 seconds"));
    EXPECT_FALSE(page->startAtLogin()->isChecked());
    EXPECT_TRUE(page->autoUpdate()->isChecked());
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("Version 1.4.2"));
    EXPECT_TRUE(page->hotKeySwitch()->isChecked());
    EXPECT_TRUE(shown(page->shortcutRow()));
    EXPECT_FALSE(shown(page->conflictNotice()));
    EXPECT_FALSE(page->autoTypeSwitch()->isChecked());
    EXPECT_FALSE(shown(page->autoTypeStatus()));
    // 496 is the rule table's height with the hot key on, no conflict and auto-type off, the same
    // as the "general-hotkey" case below.
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(496));
    // Showing the stored values wrote none of them.
    const std::string text = test::readText(defaults.file());
    // Absence of the key names in the file shows the defaults were only displayed, not stored.
    EXPECT_EQ(text.find("autoLockMinutes"), std::string::npos);
    EXPECT_EQ(text.find("clipboardSeconds"), std::string::npos);
}

TEST_F(GeneralSettingsTest, ABuildWithoutUpdateKeyHasNoUpdatesSection) {
    auto page = makePage(false);
    EXPECT_EQ(page->updatesSection(), nullptr);
    // Without the updates section the table gives 346, 150 less than the 496 of a build with a
    // key.
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(346));
}

// Each combination of the switches, reached by clicking them: the page takes the height of its rule, its rows fit,
// and it is rendered.
TEST_F(GeneralSettingsTest, HeightFollowsTheSwitchesAndTheContentFits) {
    struct Case {
        bool hotKey, conflict, autoType;
        int height;
        const char* name;
    };
    // Heights trace as steps from 496: hot key off drops the 56 shortcut row (440), auto-type adds
    // 100 (596), a conflict notice adds 28 (524), and conflict with auto-type gives 496 + 28 + 100
    // = 624.
    const Case cases[] = {
        {false, false, false, 440, "general-hotkey-off"}, {false, false, true, 540, "general-hotkey-off-autotype"},
        {true, false, false, 496, "general-hotkey"},      {true, false, true, 596, "general-hotkey-autotype"},
        {true, true, false, 524, "general-conflict"},     {true, true, true, 624, "general-conflict-autotype"},
    };
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            test::useAppearance(dark);
            // Set before makePage because the shared hot key grabs when it is enabled there, and a
            // failed grab is what the conflict notice shows.
            grab.heldElsewhere = c.conflict;
            // The previous iteration's clicks wrote these shared settings, so each case starts
            // again from hot key on and auto-type off.
            settings.setHotKeyEnabled(true);
            settings.setAutoTypeEnabled(false);
            auto page = makePage();
            // Combinations are reached by clicking, so the page's own reaction to a switch is what
            // gets measured.
            if (!c.hotKey) QTest::mouseClick(page->hotKeySwitch(), Qt::LeftButton);
            if (c.autoType) QTest::mouseClick(page->autoTypeSwitch(), Qt::LeftButton);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(page->pageHeight(), withStartAtLogin(c.height));
            // The widget takes exactly the height the rule gives, not only reports it.
            EXPECT_EQ(page->height(), withStartAtLogin(c.height));
            EXPECT_EQ(shown(page->shortcutRow()), c.hotKey);
            EXPECT_EQ(shown(page->conflictNotice()), c.hotKey && c.conflict);
            EXPECT_EQ(shown(page->autoTypeStatus()), c.autoType);
            expectContentFits(*page);
            EXPECT_TRUE(
                test::showsSomething(render(page.get(), QString::fromUtf8(c.name) + (dark ? "-dark" : "-light"))));
        }
    }
    // Leaves the light appearance in place after the last dark iteration, so later tests render as
    // they expect.
    test::useAppearance(false);
}

TEST_F(GeneralSettingsTest, TheDefaultPageWithoutUpdateKeyIsRendered) {
    // Built without the update key, in both appearances, so the section-less layout must fit too.
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        auto page = makePage(false);
        expectContentFits(*page);
        EXPECT_TRUE(test::showsSomething(
            render(page.get(), dark ? "general-no-update-key-dark" : "general-no-update-key-light")));
    }
    test::useAppearance(false);
}

TEST_F(GeneralSettingsTest, HotKeySwitchRegistersAndReleasesTheShortcut) {
    // Set before the first page so the first registration already fails and the notice shows from
    // the start.
    grab.heldElsewhere = true;
    auto page = makePage();
    ASSERT_TRUE(hotKey->conflict());
    EXPECT_TRUE(shown(page->conflictNotice()));
    EXPECT_EQ(page->conflictNotice()->text(),
              QStringLiteral("Another app already uses this shortcut. Record a different one."));

    QTest::mouseClick(page->hotKeySwitch(), Qt::LeftButton);  // off
    EXPECT_FALSE(settings.hotKeyEnabled());
    EXPECT_FALSE(hotKey->enabled());
    EXPECT_FALSE(hotKey->conflict());
    EXPECT_FALSE(shown(page->shortcutRow()));
    EXPECT_FALSE(shown(page->conflictNotice()));
    // Turning the switch off also clears the conflict, and the page loses the 56 shortcut row: 496
    // - 56 = 440.
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(496 - 56));

    // Freeing the combination first makes the next enable register it, so no notice returns.
    grab.heldElsewhere = false;
    QTest::mouseClick(page->hotKeySwitch(), Qt::LeftButton);  // on again, now free
    EXPECT_TRUE(settings.hotKeyEnabled());
    EXPECT_TRUE(hotKey->isRegistered());
    EXPECT_TRUE(shown(page->shortcutRow()));
    EXPECT_FALSE(shown(page->conflictNotice()));
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(496));
}

// On a desktop without a global hot key the switch keeps its stored place, and the page says plainly that there is
// none, where a conflict would show.
TEST_F(GeneralSettingsTest, ADesktopWithoutAGlobalHotKeySaysSo) {
    // Any non-empty reason marks the desktop as lacking a global hot key.
    grab.unavailable = QStringLiteral("no X11");
    auto page = makePage();
    EXPECT_FALSE(hotKey->isAvailable());
    EXPECT_FALSE(hotKey->conflict());
    EXPECT_TRUE(page->hotKeySwitch()->isChecked());
    EXPECT_TRUE(shown(page->conflictNotice()));
    EXPECT_EQ(page->conflictNotice()->text(),
              QStringLiteral("This desktop offers no global hot key; it needs an X11 session."));
    // 524 is the conflict height: the unavailability notice takes the conflict notice's place and
    // size.
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(524));
    expectContentFits(*page);
    // Only rendered for inspection; nothing about the image is checked here.
    render(page.get(), "general-no-hot-key");

    QTest::mouseClick(page->hotKeySwitch(), Qt::LeftButton);  // off: nothing to say
    EXPECT_FALSE(shown(page->conflictNotice()));
}

// Through XWayland the hot key and auto-type work, but only where an X11 application has the keyboard: the Quick
// Access section says so in every state of its switches, and an X11 session has no such note.
TEST_F(GeneralSettingsTest, AWaylandDesktopSaysTheShortcutAndAutoTypeReachX11ApplicationsOnly) {
    // The default is an X11 session, which shows no note. This call also builds the shared
    // services with an update key, and the page is destroyed at the end of the statement.
    EXPECT_EQ(makePage()->xwaylandNote(), nullptr);

    // Set before the pages below are made, because each page copies the flag when it is
    // constructed.
    throughXWayland = true;
    const QString note = QStringLiteral(
        "On Wayland, the shortcut works only while an X11 application is in front, and auto-type types only into X11 "
        "applications.");
    struct Case {
        bool hotKey, autoType;
        int height;
        const char* name;
    };
    const Case cases[] = {
        {true, false, 496, "general-wayland"},
        {true, true, 596, "general-wayland-autotype"},
        {false, false, 440, "general-wayland-hotkey-off"},
    };
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            test::useAppearance(dark);
            // Stored directly rather than clicked; makePage then applies the hot key switch to the
            // shared HotKey.
            settings.setHotKeyEnabled(c.hotKey);
            settings.setAutoTypeEnabled(c.autoType);
            auto page = makePage();
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(shown(page->xwaylandNote()));
            EXPECT_EQ(page->xwaylandNote()->text(), note);
            EXPECT_EQ(page->xwaylandNote()->glyph(), Codicon::info);
            // The note adds its own fixed height on top of the table height for the same switches.
            EXPECT_EQ(page->pageHeight(), withStartAtLogin(c.height + GeneralPageRules::xwaylandNoteHeight));
            expectContentFits(*page);
            EXPECT_TRUE(
                test::showsSomething(render(page.get(), QString::fromUtf8(c.name) + (dark ? "-dark" : "-light"))));
        }
    }
    test::useAppearance(false);
}

TEST_F(GeneralSettingsTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    auto page = makePage();
    // The entry file inside the redirected autostart folder.
    const fs::path entry = autostartFolder / "com.qorvanti.drovane.desktop";
    QTest::mouseClick(page->startAtLogin(), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(page->startAtLogin()->isChecked());

    // A second page over the same services reads the file itself, so its checked state comes from
    // disk.
    auto reopened = makePage();  // the switch reads the entry itself
    EXPECT_TRUE(reopened->startAtLogin()->isChecked());

    // Clicking the first page again removes the file that both pages saw.
    QTest::mouseClick(page->startAtLogin(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(page->startAtLogin()->isChecked());
}

TEST_F(GeneralSettingsTest, AFailedWriteSaysWhyAndShowsWhatIsStored) {
    fs::create_directories(autostartFolder.parent_path());
    // A regular file where the autostart folder belongs makes writing the entry fail.
    std::ofstream(autostartFolder) << "a file where the folder belongs";
    auto page = makePage();
    QTest::mouseClick(page->startAtLogin(), Qt::LeftButton);
    // After the failure the switch shows what is on disk, no entry, rather than the click.
    EXPECT_FALSE(page->startAtLogin()->isChecked());
    EXPECT_TRUE(shown(page->generalSection()->noteLabel()));
    EXPECT_FALSE(page->generalSection()->noteLabel()->text().isEmpty());
    expectContentFits(*page);

    // With the blocking file gone, the next click succeeds and clears the note.
    fs::remove(autostartFolder);
    QTest::mouseClick(page->startAtLogin(), Qt::LeftButton);
    EXPECT_TRUE(page->startAtLogin()->isChecked());
    EXPECT_FALSE(shown(page->generalSection()->noteLabel()));
}

TEST_F(GeneralSettingsTest, DelayMenusWriteTheChosenValue) {
    // 7 matches none of the menu's rows, so the menu shows its placeholder title.
    settings.set(AppSettings::autoLockMinutesKey, 7);  // no such row
    auto page = makePage();
    EXPECT_EQ(page->lockAfter()->shownTitle(), QStringLiteral("Choose…"));
    page->lockAfter()->setSelection(qlonglong(0));  // as picking "Sleep or screen lock" does
    EXPECT_EQ(settings.autoLockMinutes(), 0);
    page->clearClipboard()->setSelection(qlonglong(0));  // "Never"
    EXPECT_EQ(settings.clipboardSeconds(), 0);
    EXPECT_EQ(page->clearClipboard()->shownTitle(), QStringLiteral("Never"));
}

TEST_F(GeneralSettingsTest, AutoTypeSwitchShowsWhetherTypingWorksHere) {
    // Set before the page is made, so the first read reports that typing does not work here.
    typingAvailable = false;
    auto page = makePage();
    // Both keys that type in quick access are named, on the row and to a screen reader, and read whole.
    const QString title = QStringLiteral("Auto-type into other apps (Shift+Return, Alt+Return)");
    EXPECT_EQ(page->autoTypeSwitch()->accessibleName(), title);
    bool rowShown = false;
    // Looks for the row label by its text. rowShown keeps the visibility of the last label found,
    // and each match must show its whole text.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() != title) continue;
        rowShown = label->isVisible();
        EXPECT_TRUE(test::showsAllText(label));
    }
    EXPECT_TRUE(rowShown) << "no row reads " << title.toStdString();
    // Turning auto-type on while typing is unavailable shows a warning glyph, and the section note
    // ends with the requirement text passed in the services.
    QTest::mouseClick(page->autoTypeSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.autoTypeEnabled());
    EXPECT_TRUE(shown(page->autoTypeStatus()));
    EXPECT_EQ(page->autoTypeStatus()->glyph(), Codicon::warning);
    EXPECT_TRUE(page->quickAccessSection()->noteLabel()->text().endsWith(
        QStringLiteral("Log in to an X11 session to use it.")));
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(596));

    typingAvailable = true;  // read again when the program becomes active
    // Becoming active makes the page call the lambda again, which now reports typing as available.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(page->autoTypeStatus()->glyph(), Codicon::verifiedFilled);

    QTest::mouseClick(page->autoTypeSwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings.autoTypeEnabled());
    EXPECT_FALSE(shown(page->autoTypeStatus()));
    EXPECT_FALSE(shown(page->quickAccessSection()->noteLabel()));
    // Turning auto-type off hides the status row and the note, returning to the 496 height of the
    // defaults.
    EXPECT_EQ(page->pageHeight(), withStartAtLogin(496));
}

TEST_F(GeneralSettingsTest, CheckNowIsDisabledWhileACheckRuns) {
    auto page = makePage();
    ASSERT_TRUE(page->checkNow()->isEnabled());
    // The click starts a check. The manual executor runs nothing, so the check stays in progress
    // and the button stays disabled.
    QTest::mouseClick(page->checkNow(), Qt::LeftButton);
    EXPECT_TRUE(updates->state().is(UpdateState::Kind::checking));
    EXPECT_FALSE(page->checkNow()->isEnabled());

    QTest::mouseClick(page->autoUpdate(), Qt::LeftButton);
    // Read with true as the fallback, so only a stored false passes.
    EXPECT_FALSE(settings.boolean(UpdateManager::autoUpdateCheckKey, true));
}

}  // namespace
}  // namespace drovane
