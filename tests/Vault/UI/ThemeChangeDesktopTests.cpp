// A change of the desktop's palette while the program runs, as a person meets it: the main window (an item open with
// its history, the list's row selected) and the settings window stand open under openbox while the palette goes from
// light to dark and back through the five palettes desktops bring, and after each change every text of both windows,
// on every settings page, is measured from the pixels painted: each reads at 4.5:1 or more on what it stands on, and
// the selected row stands at 3:1 against the list's card, as do the menu's selection mark and the sync dot. A colour
// set once, when a widget was made, keeps the old palette's and reads at 1:1 on the new one. Renderings of the windows
// after each change.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <algorithm>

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
#include "UI/QuickAccess/ElidedLabel.h"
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

}  // namespace
}  // namespace drovane::test
