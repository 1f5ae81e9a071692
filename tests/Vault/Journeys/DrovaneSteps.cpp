#include "DrovaneSteps.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "Desktop.h"
#include "WaitUntil.h"

namespace drovane::test {

namespace {

// A failed step leaves a picture of the screen as it was (renderings/journey-failed.png) and the program's log.
testing::AssertionResult failed(const DrovaneCopy& copy, const QString& what) {
    milestone("failed");
    return testing::AssertionFailure() << what.toStdString() << "\nthe windows:\n"
                                       << describeWindows().toStdString() << "the program (process " << copy.processID()
                                       << ") said:\n"
                                       << copy.log().toStdString();
}

bool welcomeShown(const DrovaneCopy& copy) {
    QFile file(QString::fromStdString(copy.defaultsFile()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return QJsonDocument::fromJson(file.readAll()).object().value("didShowWelcome").toBool();
}

// The item page's copy buttons stand in columns at fixed distances from the window's right edge (the page is
// anchored there), but how far down depends on the page: its actions take a row of their own under a title they
// would cut, and a history row is as high as its lines. So the journey looks, as a person does: the fields' copy
// icons down their column, top to bottom, and the history's Copy buttons in theirs, below the fields.
constexpr int fieldCopyFromRight = 55;
constexpr int historyCopyFromRight = 98;
// Below the title band, whose "New" button reaches into the fields' column.
constexpr int belowTitleBand = 48;

// The middles of the runs of icon pixels a few pixels either side of x in `image`, from `top` down: strokes that
// stand out from the background left of the icon. Red is left out: the page's Delete may share a column.
QList<int> iconMiddlesDown(const QImage& image, int x, int top) {
    const auto red = [](const QColor& colour) {
        return colour.hsvSaturation() > 60 && (colour.hsvHue() < 20 || colour.hsvHue() > 340);
    };
    const auto isIcon = [&](int y) {
        const QRgb background = image.pixel(x - 14, y);
        for (int dx = -3; dx <= 3; ++dx) {
            const QRgb pixel = image.pixel(x + dx, y);
            if (!red(QColor(pixel)) && std::abs(qGray(pixel) - qGray(background)) > 50) return true;
        }
        return false;
    };
    QList<int> middles;
    int runStart = -1, lastHit = -10;
    // A run of at least 7 rows is an icon; shorter ones are specks of other strokes.
    const auto endRun = [&] {
        if (runStart >= 0 && lastHit - runStart >= 6) middles << (runStart + lastHit) / 2;
    };
    for (int y = top; y < image.height(); ++y) {
        if (!isIcon(y)) continue;
        if (y - lastHit > 3) {
            endRun();
            runStart = y;
        }
        lastHit = y;
    }
    endRun();
    return middles;
}

// "New" in the title band, anchored to the window's right edge.
constexpr int newButtonFromRight = 97;
constexpr int titleBandMiddle = 21;
// The lock screen's "Connect an existing vault", below the middle of the window.
constexpr int connectBelowMiddle = 166;
// The application menu's button at the foot of the sidebar, anchored to the window's lower left corner, and the
// menu's first row, "Sync now", in the menu's own window: a fixed height above the menu's foot, since the reason of
// a failed sync may stand on lines of its own above it.
constexpr int menuButtonX = 88;
constexpr int menuButtonFromBottom = 32;
constexpr int syncNowRowX = 100;
constexpr int syncNowRowFromBottom = 235;
// The Sync tab in the middle of the settings window's tab bar.
constexpr int tabBarMiddle = 30;
// The item page's Edit button, left of Delete at the page's right edge: the first icon down its column, whether the
// actions stand beside the title or in a row under it.
constexpr int editButtonFromRight = 89;

// How long a sync may take on a loaded computer.
constexpr int syncLimit = 120000;

// The sync log's lines (the program writes them with DROVANE_LOG_VERBOSE set).
const QString syncStarted = QStringLiteral("drovane[sync] sync start:");
const QString syncSucceeded = QStringLiteral("drovane[sync] sync ok:");
const QString syncFailed = QStringLiteral("drovane[sync] sync failed:");

// Where the last run started and where the last one ended in the log; -1 when none did.
qsizetype lastStart(const DrovaneCopy& copy) { return copy.log().lastIndexOf(syncStarted); }
qsizetype lastEnd(const DrovaneCopy& copy) {
    return std::max(copy.log().lastIndexOf(syncSucceeded), copy.log().lastIndexOf(syncFailed));
}

// No run is in progress. (Runs never overlap, so an end after the last start is that run's end.)
bool noSyncRunning(const DrovaneCopy& copy) { return lastEnd(copy) > lastStart(copy); }

// A run started after `since`, and the last run has ended.
bool syncsEnded(const DrovaneCopy& copy, qsizetype since) { return lastStart(copy) >= since && noSyncRunning(copy); }

// Waits until the runs after `since` have ended; whether the last one went as `expectSuccess` says.
testing::AssertionResult syncsEndedAs(DrovaneCopy& copy, qsizetype since, bool expectSuccess) {
    if (!waitUntil([&] { return syncsEnded(copy, since); }, syncLimit)) return failed(copy, "the sync did not end");
    const qsizetype lastSuccess = copy.log().lastIndexOf(syncSucceeded);
    const qsizetype lastFailure = copy.log().lastIndexOf(syncFailed);
    if ((lastSuccess > lastFailure) != expectSuccess)
        return failed(copy, expectSuccess ? "the sync failed" : "the sync did not fail");
    return testing::AssertionSuccess();
}

// Tab, `count` times.
QStringList tabs(int count) { return QStringList(count, QStringLiteral("Tab")); }

// A window of the copy that was not among `before`, once it holds still; empty when none came.
QString newWindow(const DrovaneCopy& copy, const QStringList& before) {
    QString found;
    waitUntil(
        [&] {
            for (const QString& shown : visibleWindows(".*", copy.processID()))
                if (!before.contains(shown)) return !(found = shown).isEmpty();
            return false;
        },
        20000);
    return !found.isEmpty() && steady(found) ? found : QString();
}

// With a sync method set up, a save asks for a sync a little later: waits until that has ended, however it went.
testing::AssertionResult savedAndSynced(DrovaneCopy& copy, qsizetype since, bool syncSetUp) {
    if (syncSetUp && !waitUntil([&] { return syncsEnded(copy, since); }, syncLimit))
        return failed(copy, "no sync followed the save");
    return testing::AssertionSuccess();
}

// The sync method's chooser has the keyboard and shows the row `shownRow` of its menu: the menu opens on that row,
// the row `methodRow` is chosen, and each of the kind's fields in turn gets its text.
bool chooseAndFill(const DrovaneCopy& copy, int shownRow, int methodRow, const QStringList& fields) {
    const QStringList before = visibleWindows(".*", copy.processID());
    if (!press({"space"}) || newWindow(copy, before).isEmpty()) return false;
    for (int row = shownRow; row < methodRow; ++row)
        if (!press({"Down"})) return false;
    if (!press({"Return"})) return false;
    for (const QString& text : fields) {
        if (!press({"Tab"})) return false;
        if (!text.isEmpty() && !(press({"ctrl+a"}) && type(text))) return false;
    }
    return true;
}

// The first start's welcome ended with Escape, on the create screen; returns the main window.
QString pastTheWelcome(DrovaneCopy& copy, QString* why) {
    if (!copy.waitFor("main window: lock screen, create")) {
        *why = "no create screen";
        return {};
    }
    // The welcome plays (it never holds still) until Escape.
    const QString window = copy.waitForWindow();
    if (window.isEmpty() || !activate(window) || !settle(window)) {
        *why = "the main window did not come to the front";
        return {};
    }
    milestone("welcome");
    // The welcome plays over the first window (once the desktop has said whether animations are on); Escape ends
    // it, and it counts as shown.
    if (!copy.waitFor("welcome playing")) {
        *why = "the welcome did not play";
        return {};
    }
    if (!press({"Escape"}) || !waitUntil([&] { return welcomeShown(copy); }, 20000)) {
        *why = "the welcome did not end on Escape";
        return {};
    }
    if (!steady(window)) {
        *why = "the welcome did not end";
        return {};
    }
    return window;
}

}  // namespace

testing::AssertionResult startOnPersonsBus(DrovaneCopy& copy, const std::filesystem::path& busFolder,
                                           std::unique_ptr<PersonsBus>& bus) {
    try {
        bus = std::make_unique<PersonsBus>(busFolder, copy.environment());
    } catch (const std::exception& error) {
        return testing::AssertionFailure() << "the person's bus did not start: " << error.what();
    }
    copy.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
    copy.setEnvironment("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    if (!copy.start()) return failed(copy, "the program did not start");
    return testing::AssertionSuccess();
}

QString mainWindowInFront(DrovaneCopy& copy, QString* why) {
    const QString window = copy.waitForWindow();
    const char* problem = window.isEmpty()    ? "no main window"
                          : !activate(window) ? "the main window did not come to the front"
                          : !settle(window)   ? "the main window did not keep the keyboard"
                          : !steady(window)   ? "the main window did not hold still"
                                              : nullptr;
    if (why && problem) *why = problem;
    return problem ? QString() : window;
}

testing::AssertionResult createVault(DrovaneCopy& copy, const QString& password) {
    QString why;
    const QString window = pastTheWelcome(copy, &why);
    if (window.isEmpty()) return failed(copy, why);
    const qsizetype mark = copy.mark();
    if (!type(password) || !press({"Tab"}) || !type(password) || !press({"Return"}))
        return failed(copy, "xdotool failed");
    if (!copy.waitFor("main window: workspace", mark, 90000)) return failed(copy, "the new vault did not open");
    if (!steady(window)) return failed(copy, "the workspace did not hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult setUpSync(DrovaneCopy& copy, const SyncMethod& method) {
    if (auto opened = openSettings(copy); !opened) return opened;
    const QString window = copy.window(settingsTitle);
    if (!click(window, windowSize(window).width / 2, tabBarMiddle) || !steady(window))
        return failed(copy, "the Sync page did not show");
    // The window opens with the keyboard on the tab bar, and the clicked Sync tab takes it; Tab goes on to the page's
    // first control, the chooser, which shows "Off" until a method is saved. After the fields come Test and Save:
    // Test gives the keyboard on to Save while it runs.
    if (!press({"Tab"}) || !chooseAndFill(copy, 0, method.chooserRow, method.fields))
        return failed(copy, "the method could not be chosen and filled in");
    milestone("sync-settings-filled");
    if (!press({"Tab", "space"}) || !steady(window)) return failed(copy, "Test did not answer");
    milestone("sync-settings-tested");
    const qsizetype mark = copy.mark();
    if (!press({"space"})) return failed(copy, "xdotool failed");
    if (testing::AssertionResult ended = syncsEndedAs(copy, mark, true); !ended) return ended;
    if (!steady(window)) return failed(copy, "the Sync page did not hold still");
    milestone("sync-settings-saved");
    if (!press({"ctrl+w"}) || !waitUntil([&] { return copy.window(settingsTitle).isEmpty(); }, 20000))
        return failed(copy, "Ctrl+W did not close the settings window");
    return testing::AssertionSuccess();
}

testing::AssertionResult connectExistingVault(DrovaneCopy& copy, const SyncMethod& method, const QString& password) {
    QString why;
    const QString window = pastTheWelcome(copy, &why);
    if (window.isEmpty()) return failed(copy, why);
    const WindowSize size = windowSize(window);
    if (!click(window, size.width / 2, size.height / 2 + connectBelowMiddle)) return failed(copy, "xdotool failed");
    QString sheet;
    if (!waitUntil([&] { return windowName(sheet = activeWindow()) == "Connect an existing vault"; }, 30000) ||
        !steady(sheet))
        return failed(copy, "the connect sheet did not open");
    // The sheet opens with the keyboard on the chooser (the scroll area around the form is no stop); its menu has no
    // "Off" and it shows GitHub. The master password comes after the method's fields.
    if (!chooseAndFill(copy, SyncMethod::githubRow - 1, method.chooserRow - 1, method.fields) || !press({"Tab"}) ||
        !type(password))
        return failed(copy, "the sheet could not be filled in");
    milestone("connect-sheet-filled");
    const qsizetype mark = copy.mark();
    if (!press({"Return"})) return failed(copy, "xdotool failed");
    if (!copy.waitFor("main window: workspace", mark, 120000)) return failed(copy, "the vault did not open");
    if (!steady(copy.window())) return failed(copy, "the workspace did not hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult syncNow(DrovaneCopy& copy, bool expectSuccess) {
    // The menu offers Sync now only while no run is in progress.
    if (!waitUntil([&] { return lastStart(copy) < 0 || noSyncRunning(copy); }, syncLimit))
        return failed(copy, "a sync did not end");
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const QStringList before = visibleWindows(".*", copy.processID());
    const qsizetype mark = copy.mark();
    if (!click(window, menuButtonX, windowSize(window).height - menuButtonFromBottom))
        return failed(copy, "xdotool failed");
    const QString menu = newWindow(copy, before);
    if (menu.isEmpty()) return failed(copy, "the application menu did not open");
    if (!click(menu, syncNowRowX, windowSize(menu).height - syncNowRowFromBottom))
        return failed(copy, "xdotool failed");
    return syncsEndedAs(copy, mark, expectSuccess);
}

testing::AssertionResult changePassword(DrovaneCopy& copy, const QString& password, bool syncSetUp) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const QImage shown = picture(window);
    const int x = shown.width() - editButtonFromRight;
    const QList<int> icons = shown.isNull() ? QList<int>() : iconMiddlesDown(shown, x, belowTitleBand);
    if (icons.isEmpty()) return failed(copy, "no Edit button where the journey looks");
    if (!click(window, x, icons.front())) return failed(copy, "xdotool failed");
    QString sheet;
    if (!waitUntil([&] { return windowName(sheet = activeWindow()).startsWith("Edit"); }, 30000) || !steady(sheet))
        return failed(copy, "the edit sheet did not open");
    // As in the New Login sheet: Title, Category, (Sync,) Username, Websites, Tags, then Password.
    if (!press(tabs(syncSetUp ? 6 : 5)) || !press({"ctrl+a"}) || !type(password)) return failed(copy, "xdotool failed");
    milestone("edit-sheet-filled");
    const qsizetype mark = copy.mark();
    if (!press({"Return"})) return failed(copy, "xdotool failed");
    if (!waitUntil([&] { return !windowName(activeWindow()).startsWith("Edit"); }, 30000))
        return failed(copy, "the sheet stayed open after Return");
    return savedAndSynced(copy, mark, syncSetUp);
}

testing::AssertionResult openNewLogin(DrovaneCopy& copy) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const QStringList before = visibleWindows(".*", copy.processID());
    if (!click(window, windowSize(window).width - newButtonFromRight, titleBandMiddle))
        return failed(copy, "xdotool failed");
    // The "New" menu opens on its first entry, "Login".
    if (newWindow(copy, before).isEmpty()) return failed(copy, "the New menu did not open");
    if (!steady(window) || !press({"Return"})) return failed(copy, "the New menu did not hold still");
    // The sheet comes up in front (a search for it by name does not always see it under openbox).
    QString sheet;
    if (!waitUntil([&] { return windowName(sheet = activeWindow()) == "New Login"; }, 30000) || !steady(sheet))
        return failed(copy, "the New Login sheet did not open");
    return testing::AssertionSuccess();
}

testing::AssertionResult addLogin(DrovaneCopy& copy, const LoginToAdd& login, bool syncSetUp) {
    if (testing::AssertionResult opened = openNewLogin(copy); !opened) return opened;
    // The sheet opens with the cursor in Title; Tab goes on through Category, (Sync,) Username, Websites, Tags and
    // Password, then the password's generator button and the authenticator key's help before its field (the eyes are
    // no Tab stops).
    bool typed = type(login.title) && press(tabs(syncSetUp ? 3 : 2)) && type(login.username) && press({"Tab"}) &&
                 type(login.website) && press({"Tab", "Tab"}) && type(login.password);
    if (typed && !login.authenticatorKey.isEmpty())
        typed = press({"Tab", "Tab", "Tab"}) && type(login.authenticatorKey);
    if (!typed) return failed(copy, "xdotool failed");
    milestone("new-login-" + login.title.toLower().replace(' ', '-'));
    const qsizetype mark = copy.mark();
    if (!press({"Return"})) return failed(copy, "xdotool failed");
    if (!waitUntil([&] { return windowName(activeWindow()) != "New Login"; }, 30000))
        return failed(copy, "the sheet stayed open after Return");
    return savedAndSynced(copy, mark, syncSetUp);
}

testing::AssertionResult searchAndOpenFirst(DrovaneCopy& copy, const QString& query) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    if (!press({"ctrl+f"}) || !type(query) || !steady(window)) return failed(copy, "the search did not hold still");
    if (!press({"Return"}) || !steady(window)) return failed(copy, "no item page");
    return testing::AssertionSuccess();
}

testing::AssertionResult copyFromItemPage(DrovaneCopy& copy, ItemPageRow row) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const QImage shown = picture(window);
    if (shown.isNull()) return failed(copy, "the main window went");
    const QList<int> fields = iconMiddlesDown(shown, shown.width() - fieldCopyFromRight, belowTitleBand);
    int x = shown.width() - fieldCopyFromRight, y = -1;
    switch (row) {
        case ItemPageRow::username:
        case ItemPageRow::password:
        case ItemPageRow::oneTimeCode:
            y = fields.value(int(row) - int(ItemPageRow::username), -1);
            break;
        case ItemPageRow::firstEarlierSecret:
        case ItemPageRow::secondEarlierSecret:
            x = shown.width() - historyCopyFromRight;
            if (!fields.isEmpty())
                y = iconMiddlesDown(shown, x, fields.back() + 20)
                        .value(int(row) - int(ItemPageRow::firstEarlierSecret), -1);
            break;
    }
    if (y < 0) {
        milestone("copy-button-not-found");
        return failed(copy, "no copy button for the row where the journey looks");
    }
    if (!click(window, x, y)) return failed(copy, "xdotool failed");
    return testing::AssertionSuccess();
}

testing::AssertionResult openSettings(DrovaneCopy& copy) {
    if (mainWindowInFront(copy).isEmpty()) return failed(copy, "no main window");
    if (!press({"ctrl+comma"})) return failed(copy, "xdotool failed");
    const QString window = copy.waitForWindow(settingsTitle);
    if (window.isEmpty()) return failed(copy, "Ctrl+, did not open the settings");
    if (!activate(window) || !settle(window) || !steady(window))
        return failed(copy, "the settings window did not come to the front and hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult hasPassword(DrovaneCopy& copy, const QString& query, const QString& expected) {
    if (auto found = searchAndOpenFirst(copy, query); !found) return found;
    if (auto copied = copyFromItemPage(copy, ItemPageRow::password); !copied) return copied;
    if (!waitUntil([&] { return clipboardText() == expected; }, 20000))
        return failed(copy, "the clipboard holds \"" + clipboardText() + "\", not \"" + expected + "\"");
    return testing::AssertionSuccess();
}

testing::AssertionResult showSyncHint(DrovaneCopy& copy) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const QStringList before = visibleWindows(".*", copy.processID());
    if (!pointAt(window, menuButtonX, windowSize(window).height - menuButtonFromBottom))
        return failed(copy, "xdotool failed");
    if (newWindow(copy, before).isEmpty()) return failed(copy, "the menu button's hint did not show");
    return testing::AssertionSuccess();
}

testing::AssertionResult lockWithShortcut(DrovaneCopy& copy) {
    if (mainWindowInFront(copy).isEmpty()) return failed(copy, "no main window");
    const qsizetype mark = copy.mark();
    if (!press({"ctrl+shift+l"})) return failed(copy, "xdotool failed");
    if (!copy.waitFor("main window: lock screen, unlock", mark)) return failed(copy, "Ctrl+Shift+L did not lock");
    if (!steady(copy.window())) return failed(copy, "the lock screen did not hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult unlock(DrovaneCopy& copy, const QString& password, bool expectUnlocked) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const qsizetype mark = copy.mark();
    // The keyboard rests in the password field; whatever a refused attempt left there is replaced.
    if (!press({"ctrl+a"}) || !type(password) || !press({"Return"})) return failed(copy, "xdotool failed");
    if (expectUnlocked) {
        if (!copy.waitFor("main window: workspace", mark, 90000)) return failed(copy, "the vault did not open");
        if (!steady(copy.window())) return failed(copy, "the workspace did not hold still");
    } else {
        if (!copy.waitFor("vault error:", mark)) return failed(copy, "the password was not refused");
        if (copy.said("main window: workspace", mark)) return failed(copy, "the vault opened");
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult quit(DrovaneCopy& copy) {
    if (mainWindowInFront(copy).isEmpty()) return failed(copy, "no main window");
    if (!press({"ctrl+q"})) return failed(copy, "xdotool failed");
    if (!copy.waitForExit(30000)) return failed(copy, "Ctrl+Q did not end the program cleanly");
    return testing::AssertionSuccess();
}

}  // namespace drovane::test
