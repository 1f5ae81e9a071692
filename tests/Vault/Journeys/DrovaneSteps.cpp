#include "DrovaneSteps.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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

// The main window, activated and settled; empty when there is none (and `why` says what went wrong).
QString mainWindowInFront(DrovaneCopy& copy, QString* why = nullptr) {
    const QString window = copy.waitForWindow();
    const char* problem = window.isEmpty()    ? "no main window"
                          : !activate(window) ? "the main window did not come to the front"
                          : !settle(window)   ? "the main window did not keep the keyboard"
                          : !steady(window)   ? "the main window did not hold still"
                                              : nullptr;
    if (why && problem) *why = problem;
    return problem ? QString() : window;
}

bool welcomeShown(const DrovaneCopy& copy) {
    QFile file(QString::fromStdString(copy.defaultsFile()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return QJsonDocument::fromJson(file.readAll()).object().value("didShowWelcome").toBool();
}

// Where the item page's copy buttons sit: the page is anchored to the window's right edge and its rows have fixed
// heights, so these hold at any window size that shows the page.
constexpr int copyButtonFromRight = 55;
int copyButtonY(ItemPageRow row) {
    switch (row) {
        case ItemPageRow::username:
            return 150;
        case ItemPageRow::password:
            return 211;
        case ItemPageRow::oneTimeCode:
            return 275;
    }
    return 0;
}
// "New" in the title band, anchored to the window's right edge.
constexpr int newButtonFromRight = 97;
constexpr int titleBandMiddle = 21;

}  // namespace

testing::AssertionResult createVault(DrovaneCopy& copy, const QString& password) {
    if (!copy.waitFor("main window: lock screen, create")) return failed(copy, "no create screen");
    // The welcome plays (it never holds still) until Escape.
    const QString window = copy.waitForWindow();
    if (window.isEmpty() || !activate(window) || !settle(window))
        return failed(copy, "the main window did not come to the front");
    milestone("welcome");
    // The welcome plays over the first window; Escape ends it, and it counts as shown.
    if (!press({"Escape"}) || !waitUntil([&] { return welcomeShown(copy); }, 20000))
        return failed(copy, "the welcome did not end on Escape");
    if (!steady(window)) return failed(copy, "the welcome did not end");
    const qsizetype mark = copy.mark();
    if (!type(password) || !press({"Tab", "Tab"}) || !type(password) || !press({"Return"}))
        return failed(copy, "xdotool failed");
    if (!copy.waitFor("main window: workspace", mark, 90000)) return failed(copy, "the new vault did not open");
    if (!steady(window)) return failed(copy, "the workspace did not hold still");
    return testing::AssertionSuccess();
}

testing::AssertionResult addLogin(DrovaneCopy& copy, const LoginToAdd& login) {
    const QString window = mainWindowInFront(copy);
    if (window.isEmpty()) return failed(copy, "no main window");
    const qsizetype windowsBefore = visibleWindows(".*", copy.processID()).size();
    if (!click(window, windowSize(window).width - newButtonFromRight, titleBandMiddle))
        return failed(copy, "xdotool failed");
    // The "New" menu opens on its first entry, "Login".
    if (!waitUntil([&] { return visibleWindows(".*", copy.processID()).size() > windowsBefore; }, 20000))
        return failed(copy, "the New menu did not open");
    if (!steady(window) || !press({"Return"})) return failed(copy, "the New menu did not hold still");
    // The sheet comes up in front (a search for it by name does not always see it under openbox).
    QString sheet;
    if (!waitUntil([&] { return windowName(sheet = activeWindow()) == "New Login"; }, 30000) || !steady(sheet))
        return failed(copy, "the New Login sheet did not open");
    // The sheet opens with the cursor in Title; Tab goes on through Category, Username, Websites, Tags and
    // Password, then the password's eye and generator buttons and the authenticator key's help before its field.
    bool typed = type(login.title) && press({"Tab", "Tab"}) && type(login.username) && press({"Tab"}) &&
                 type(login.website) && press({"Tab", "Tab"}) && type(login.password);
    if (typed && !login.authenticatorKey.isEmpty())
        typed = press({"Tab", "Tab", "Tab", "Tab"}) && type(login.authenticatorKey);
    if (!typed) return failed(copy, "xdotool failed");
    milestone("new-login-" + login.title.toLower().replace(' ', '-'));
    if (!press({"Return"})) return failed(copy, "xdotool failed");
    if (!waitUntil([&] { return windowName(activeWindow()) != "New Login"; }, 30000))
        return failed(copy, "the sheet stayed open after Return");
    return testing::AssertionSuccess();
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
    if (!click(window, windowSize(window).width - copyButtonFromRight, copyButtonY(row)))
        return failed(copy, "xdotool failed");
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
