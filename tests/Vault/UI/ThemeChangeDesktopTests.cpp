// A change of the desktop's palette while the program runs, as a person meets it: the main window (an item open with
// its history, the list's row selected) and the settings window stand open under openbox while the palette goes from
// light to dark and back through the five palettes desktops bring, and after each change every text of both windows,
// on every settings page, is measured from the pixels painted: each reads at 4.5:1 or more on what it stands on, and
// the selected row stands at 3:1 against the list's card, as do the menu's selection mark and the sync dot. A colour
// set once, when a widget was made, keeps the old palette's and reads at 1:1 on the new one. Renderings of the windows
// after each change.
// And every colour the program derives from the desktop's highlight (the accent of an "on" switch, the chosen Settings
// tab, the menu's selection bar, the selected row's fill) is, after any sequence of live changes handed over as
// desktops hand them (a new palette, then the news of a theme change), the one a fresh start of the program in that
// palette shows: measured in this program and in a fresh one started for each palette.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "App/MainWindow.h"
#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "DesktopPalettes.h"
#include "MainWindowRig.h"
#include "MenuMarks.h"
#include "Settings/SettingsTab.h"
#include "ShownPixels.h"
#include "Store/VaultStore.h"
#include "UI/ItemDetail/HistoryCard.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/ItemRowDelegate.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/MenuRow.h"
#include "UI/Main/SelectionMark.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane::test {
namespace {

// The text a widget paints, as a person reads it: a label's, a field's (or its placeholder), a button's title.
QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* label = qobject_cast<ElidedLabel*>(widget)) return label->text();
    if (auto* label = qobject_cast<WrappingLabel*>(widget)) return label->text();
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        return editor->toPlainText().isEmpty() ? editor->placeholderText() : editor->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

// A text that reads at less than 4.5:1 on the fill around it.
struct Faint {
    QString what;
    double contrast;
    QColor fill;
};

// Every enabled text shown in `window`, measured on the window's own pixels (a disabled control may fade).
std::vector<Faint> faintTexts(QWidget* window) {
    QApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<Faint> faint;
    int measured = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != window) continue;
        const QString text = textOf(widget).trimmed();
        if (text.isEmpty()) continue;
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.width() < 4 || shown.height() < 4) continue;
        const QRect area(widget->mapTo(window, shown.topLeft()), shown.size());
        const QColor fill = commonest(picture, area);
        const double contrast = strongestContrast(picture, area, fill);
        ++measured;
        if (contrast < 4.5)
            faint.push_back({QString::fromLatin1(widget->metaObject()->className()) + " \"" + text.left(60) + "\"",
                             contrast, fill});
    }
    EXPECT_GE(measured, 5) << "texts measured in " << window->windowTitle().toStdString();
    return faint;
}

std::string described(const std::vector<Faint>& faint) {
    std::string text;
    for (const Faint& f : faint)
        text += "\n  " + f.what.toStdString() + " at " + std::to_string(f.contrast) + ":1 on " +
                f.fill.name().toStdString();
    return text;
}

// Waits until every text of `window` reads (a change reaches the widgets through the event loop), then expects it.
void expectEveryTextReads(QWidget* window, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    std::vector<Faint> faint;
    waitUntil([&] { return (faint = faintTexts(window)).empty(); }, 3000);
    EXPECT_TRUE(faint.empty()) << "texts that do not read:" << described(faint);
}

// The selected row of the item list, as painted: its fill stands out from the list's card beside it, and its title
// and second line read on the fill.
void expectSelectedRowStandsOut(MainWindow* window, const ItemOverview& item) {
    auto* list = window->findChild<ItemList*>();
    ASSERT_TRUE(list);
    QListView* view = list->view();
    ASSERT_TRUE(view->currentIndex().isValid());
    QApplication::processEvents();
    // As the window shows it: the list draws no background of its own, the card shows through.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = view->viewport()->mapTo(window, QPoint(0, 0));
    const QRect row = view->visualRect(view->currentIndex()).translated(origin);
    const QColor fill = picture.pixelColor(row.left() + 4, row.center().y());
    // The card shows below the last row.
    const QColor card =
        picture.pixelColor(origin.x() + view->viewport()->width() / 2, origin.y() + view->viewport()->height() - 4);
    EXPECT_GE(contrastRatio(fill, card), 3)
        << "the selected row's " << fill.name().toStdString() << " on the card's " << card.name().toStdString();
    auto* delegate = qobject_cast<ItemRowDelegate*>(view->itemDelegate());
    ASSERT_TRUE(delegate);
    const ItemRowDelegate::Layout parts = delegate->layout(view->visualRect(view->currentIndex()), item);
    for (const auto& [what, area] : {std::pair{"title", parts.title}, std::pair{"second line", parts.subtitle}})
        EXPECT_GE(strongestContrast(picture, area.translated(origin), fill), 4.5) << "the selected row's " << what;
}

TEST(ThemeChange, EveryTextOfTheOpenWindowsReadsAfterEachChangeOfThePalette) {
    useBreeze(false);
    MainWindowRig rig;
    rig.unlock();
    const ItemOverview mail = rig.addLogin(MainWindowRig::Login());
    {
        // An earlier password: the page shows its history card.
        ItemDetails details = rig.session->store()->details(mail.id());
        details.fields["password"] = "battery-staple";
        rig.session->save(mail, details);
    }
    auto window = rig.makeWindow();
    window->state().setDidShowWelcome(true);
    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    auto* list = window->findChild<ItemList*>();
    ASSERT_TRUE(list);
    const QModelIndex first = list->view()->model()->index(0, 0);
    ASSERT_TRUE(click(list->view()->viewport(), list->view()->visualRect(first).center()));
    ASSERT_TRUE(waitUntil([&] {
        rig.pump(0);
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        ItemDetailView* page = workspace ? workspace->detailPane()->itemPage() : nullptr;
        return page && page->historyCard();
    }));

    SettingsWindow settings(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    ASSERT_TRUE(showForReal(&settings, settings.size()));
    auto* view = settings.findChild<SettingsView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(click(view->tabButton(SettingsTab::vault)));
    ASSERT_TRUE(waitUntil([&] { return view->tab() == SettingsTab::vault; }));
    // The pointer rests away from both windows: no row under it is lit.
    ASSERT_TRUE(pointAt(QPoint(0, 0)));

    // Light to dark and back, through each of the five.
    const std::vector<DesktopPalette> five = fiveDesktopPalettes();
    const std::vector<size_t> order = {1, 0, 4, 3, 2, 1, 0};  // Breeze Dark, Breeze, red dark, high contrast, ...
    for (const size_t index : order) {
        const DesktopPalette& palette = five[index];
        SCOPED_TRACE(palette.name.toStdString());
        palette.apply();
        expectEveryTextReads(window.get(), QStringLiteral("the main window"));
        expectSelectedRowStandsOut(window.get(), mail);
        expectMenuMarksStandOut(window.get(), QStringLiteral("the menu"));
        render(window.get(), QStringLiteral("theme-change-main-%1").arg(palette.name));
        for (const SettingsTab tab : {SettingsTab::general, SettingsTab::security, SettingsTab::sync,
                                      SettingsTab::browsers, SettingsTab::vault}) {
            ASSERT_TRUE(click(view->tabButton(tab)));
            ASSERT_TRUE(waitUntil([&] { return view->tab() == tab; }));
            ASSERT_TRUE(settleForReal(&settings));
            expectEveryTextReads(&settings, QStringLiteral("the settings' page ") + SettingsTabs::label(tab));
        }
        render(&settings, QStringLiteral("theme-change-settings-vault-%1").arg(palette.name));
        ASSERT_TRUE(pointAt(QPoint(0, 0)));
    }
    useAppearance(false);
}

// How a desktop hands the program a new palette while it runs: the palette set on the application, then the news of
// a theme change sent to each window, as colour-scheme tools and desktop theme plugins do. A colour scheme of an
// older form names no placeholder colour: the style's stays.
enum class Route { wholePalette, withoutPlaceholder };

void changeDesktopPalette(QPalette palette, Route route) {
    if (route == Route::withoutPlaceholder) {
        QPalette placeholder;
        placeholder.setResolveMask(0);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            placeholder.setColor(group, QPalette::PlaceholderText, Qt::black);
        palette.setResolveMask(palette.resolveMask() & ~placeholder.resolveMask());
    }
    QApplication::setPalette(palette);
    QEvent change(QEvent::ThemeChange);
    for (QWidget* window : QApplication::topLevelWidgets()) QApplication::sendEvent(window, &change);
}

const std::map<QString, std::function<QPalette()>> namedPalettes = {
    {QStringLiteral("breeze-light"), [] { return breezePalette(false); }},
    {QStringLiteral("breeze-dark"), [] { return breezePalette(true); }},
    {QStringLiteral("pale-highlight-light"), [] { return paleHighlightPalette(false); }},
    {QStringLiteral("dark"), [] { return appearancePalette(true); }},
};

// The colours derived from the desktop's highlight, as the windows show them.
struct Marks {
    QColor switchTrack;  // an "on" switch of Settings › General: the accent itself
    QColor menuBar;      // the bar at the leading edge of the menu's selected row
    QColor selectedRow;  // the item list's selected row: the highlight as a fill under text
    QImage chosenTab;    // the chosen Settings tab, its ink and outline
};

// The main window (the list's first row chosen) and the settings window on its General page, at their usual sizes.
class MarksScene {
  public:
    MarksScene() {
        rig.unlock();
        rig.addLogin(MainWindowRig::Login());
        window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        EXPECT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* list = window->findChild<ItemList*>();
        EXPECT_TRUE(list && click(list->view()->viewport(),
                                  list->view()->visualRect(list->view()->model()->index(0, 0)).center()));
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            return list->view()->currentIndex().isValid();
        }));
        settings =
            std::make_unique<SettingsWindow>(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
        EXPECT_TRUE(showForReal(settings.get(), settings->size()));
        view = settings->findChild<SettingsView*>();
        EXPECT_TRUE(click(view->tabButton(SettingsTab::general)));
        EXPECT_TRUE(waitUntil([&] { return view->tab() == SettingsTab::general; }));
        EXPECT_TRUE(pointAt(QPoint(0, 0)));
    }

    Marks measure() {
        EXPECT_TRUE(settleForReal(window.get()));
        EXPECT_TRUE(settleForReal(settings.get()));
        Marks marks;
        for (SettingsSwitch* toggle : settings->findChildren<SettingsSwitch*>()) {
            if (!toggle->isVisible() || !toggle->isChecked()) continue;
            const int half = SettingsSwitch::trackSize.height() / 2;
            marks.switchTrack = shown(toggle).pixelColor(SettingsSwitch::ringRoom + half, toggle->height() / 2);
            break;
        }
        for (MenuRow* row : window->findChildren<MenuRow*>()) {
            if (!row->isVisible() || !row->isChecked()) continue;
            const QRectF bar = SelectionMark::rect(QRectF(QPointF(0, 0), row->size()), MenuRow::inset, false);
            marks.menuBar = shown(row).pixelColor(bar.center().toPoint());
        }
        QListView* list = window->findChild<ItemList*>()->view();
        const QRect row = list->visualRect(list->currentIndex());
        marks.selectedRow = shown(list->viewport()).pixelColor(row.left() + 4, row.center().y());
        marks.chosenTab = shown(view->tabButton(SettingsTab::general));
        return marks;
    }

    MainWindowRig rig;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsWindow> settings;
    SettingsView* view = nullptr;
};

QString rgb(const QColor& colour) {
    return QStringLiteral("(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// The marks of a program started afresh in the palette `name`: this test program, started again for the test below.
std::optional<Marks> freshStartMarks(const QString& name) {
    QTemporaryDir out;
    QProcess fresh;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DROVANE_FRESH_PALETTE"), name);
    environment.insert(QStringLiteral("DROVANE_FRESH_MARKS"), out.path());
    fresh.setProcessEnvironment(environment);
    fresh.setProcessChannelMode(QProcess::ForwardedChannels);
    fresh.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ThemeChange.MarksOfAFreshStart")});
    if (!fresh.waitForFinished(waitBoundMilliseconds) || fresh.exitCode() != 0) {
        ADD_FAILURE() << "the fresh start in " << name.toStdString() << " did not measure its marks";
        return std::nullopt;
    }
    QFile file(out.filePath(QStringLiteral("marks.txt")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Marks marks;
    QTextStream in(&file);
    for (QColor* colour : {&marks.switchTrack, &marks.menuBar, &marks.selectedRow}) *colour = QColor(in.readLine());
    marks.chosenTab = QImage(out.filePath(QStringLiteral("tab.png"))).convertToFormat(QImage::Format_ARGB32);
    return marks;
}

void expectSameMarks(const Marks& live, const Marks& fresh) {
    for (const auto& [what, shown, expected] :
         {std::tuple{"the \"on\" switch's track", live.switchTrack, fresh.switchTrack},
          std::tuple{"the menu's selection bar", live.menuBar, fresh.menuBar},
          std::tuple{"the selected row's fill", live.selectedRow, fresh.selectedRow}}) {
        EXPECT_TRUE(expected.isValid()) << what << " was not found in the fresh start";
        EXPECT_EQ(shown, expected) << what << " is " << rgb(shown).toStdString() << " where a fresh start has "
                                   << rgb(expected).toStdString();
    }
    const QImage tab = live.chosenTab.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tab.size(), fresh.chosenTab.size());
    for (int y = 0; y < tab.height(); ++y)
        for (int x = 0; x < tab.width(); ++x)
            if (tab.pixel(x, y) != fresh.chosenTab.pixel(x, y)) {
                ADD_FAILURE() << "the chosen tab's pixel (" << x << "," << y << ") is "
                              << rgb(tab.pixelColor(x, y)).toStdString() << " where a fresh start has "
                              << rgb(fresh.chosenTab.pixelColor(x, y)).toStdString();
                return;
            }
}

// Away to another palette and back, each change handed over as desktops hand it: after every step, each mark is the
// one a fresh start in that palette shows, never the program's own deepened colour deepened again.
TEST(ThemeChange, EveryColourDerivedFromTheHighlightIsAFreshStartsAfterGoingAwayAndBack) {
    const struct {
        std::vector<QString> steps;
        Route route;
    } cases[] = {
        {{"breeze-light", "breeze-dark", "breeze-light"}, Route::wholePalette},
        {{"breeze-light", "breeze-dark", "breeze-light"}, Route::withoutPlaceholder},
        {{"pale-highlight-light", "dark", "pale-highlight-light"}, Route::wholePalette},
        {{"pale-highlight-light", "dark", "pale-highlight-light"}, Route::withoutPlaceholder},
    };
    std::map<QString, Marks> fresh;
    for (const auto& c : cases)
        for (const QString& name : c.steps)
            if (!fresh.contains(name))
                if (std::optional<Marks> marks = freshStartMarks(name)) fresh[name] = *marks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route == Route::wholePalette ? "a whole palette" : "a palette without a placeholder");
        MarksScene scene;
        for (size_t step = 0; step < c.steps.size(); ++step) {
            const QString& name = c.steps[step];
            SCOPED_TRACE(QStringLiteral("step %1, %2").arg(step + 1).arg(name).toStdString());
            changeDesktopPalette(namedPalettes.at(name)(), c.route);
            ASSERT_TRUE(fresh.contains(name));
            expectSameMarks(scene.measure(), fresh.at(name));
            render(scene.settings.get(), QStringLiteral("theme-change-back-settings-%1-%2").arg(step + 1).arg(name));
            render(scene.window.get(), QStringLiteral("theme-change-back-main-%1-%2").arg(step + 1).arg(name));
        }
    }
    useAppearance(false);
}

// The program started in one palette, for the test above (which names it): its marks, written where it says.
TEST(ThemeChange, MarksOfAFreshStart) {
    const QString name = qEnvironmentVariable("DROVANE_FRESH_PALETTE");
    const QString out = qEnvironmentVariable("DROVANE_FRESH_MARKS");
    if (name.isEmpty() || out.isEmpty()) GTEST_SKIP() << "started by the test of live changes only";
    ASSERT_TRUE(namedPalettes.contains(name));
    QApplication::setPalette(namedPalettes.at(name)());
    MarksScene scene;
    const Marks marks = scene.measure();
    QFile file(out + QStringLiteral("/marks.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream text(&file);
    for (const QColor& colour : {marks.switchTrack, marks.menuBar, marks.selectedRow})
        text << (colour.isValid() ? colour.name() : QStringLiteral("none")) << '\n';
    ASSERT_TRUE(marks.chosenTab.save(out + QStringLiteral("/tab.png")));
}

}  // namespace
}  // namespace drovane::test
