// Selected text and placeholders as a person reads them in real windows under openbox, light and dark, measured from
// the pixels the program paints: the failed unlock's password, selected so that typing replaces it (lock screen and
// quick access, the eye showing it), the Title an edit sheet opens with selected, Ctrl+A in the search field, and the
// placeholders that are a field's only label (the lock screen's "Master password", the Security page's fields, the
// editor's fields) read at 4.5:1 or more. Renderings of each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <algorithm>

#include "../QuickAccess/QuickAccessDoubles.h"
#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/SearchField.h"
#include "UI/Main/TitleBand.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/Settings/SecuritySettings.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

const QString tried = QStringLiteral("wrong one");

QString appearance(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

QRect cursorOf(QLineEdit* field) { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

// The text line of `field` as painted, with the columns of its caret left out (it blinks in the text colour).
struct Line {
    QImage picture;
    QRect band;
    QRect caret;
    QColor base;  // the field's own background, beyond the end of its text
};

Line lineOf(QLineEdit* field) {
    QApplication::processEvents();
    Line line;
    line.picture = field->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect cursor = cursorOf(field);
    line.band = QRect(2, cursor.top(), field->width() - 4, cursor.height()) & line.picture.rect();
    line.caret = QRect(cursor.center().x() - 3, cursor.top(), 7, cursor.height());
    line.base = line.picture.pixelColor(line.band.right() - 1, line.band.center().y());
    return line;
}

// The strongest contrast of any pixel of `area` (the caret's columns left out) against `surface`.
double strongestInk(const Line& line, const QRect& area, const QColor& surface) {
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!line.caret.contains(x, y))
                strongest = std::max(strongest, contrastRatio(line.picture.pixelColor(x, y), surface));
    return strongest;
}

// The selection as painted: the colour that covers most of the line besides the field's background, and how well
// the text on it stands out.
struct Selection {
    QColor fill;
    int pixels = 0;
    double ink = 1;
};

Selection selectionOf(QLineEdit* field) {
    const Line line = lineOf(field);
    QMap<QRgb, int> counts;
    for (int y = line.band.top(); y <= line.band.bottom(); ++y)
        for (int x = line.band.left(); x <= line.band.right(); ++x) {
            const QColor colour = line.picture.pixelColor(x, y);
            if (contrastRatio(colour, line.base) > 1.2) ++counts[colour.rgb()];
        }
    Selection selection;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > selection.pixels) {
            selection.fill = QColor::fromRgb(it.key());
            selection.pixels = it.value();
        }
    if (!selection.pixels) return selection;
    QRect filled;
    for (int y = line.band.top(); y <= line.band.bottom(); ++y)
        for (int x = line.band.left(); x <= line.band.right(); ++x)
            if (line.picture.pixel(x, y) == selection.fill.rgb()) filled |= QRect(x, y, 1, 1);
    selection.ink = strongestInk(line, filled, selection.fill);
    return selection;
}

void expectSelectedTextReads(QLineEdit* field) {
    ASSERT_TRUE(field->hasSelectedText());
    const Selection selection = selectionOf(field);
    EXPECT_GT(selection.pixels, cursorOf(field).height() * 10) << "no selection painted";
    EXPECT_GE(selection.ink, 4.5) << "selected text on " << selection.fill.name().toStdString();
}

// An empty field's placeholder, as painted on the field's own background.
void expectPlaceholderReads(QLineEdit* field) {
    ASSERT_TRUE(field->text().isEmpty());
    ASSERT_FALSE(field->placeholderText().isEmpty());
    const Line line = lineOf(field);
    EXPECT_GE(strongestInk(line, line.band, line.base), 4.5)
        << "\"" << field->placeholderText().toStdString() << "\" on " << line.base.name().toStdString();
}

TEST(ReadableText, TheFailedUnlockOnTheLockScreenIsSelectedInColoursThatRead) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        MainWindowRig rig;
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_TRUE(screen);
        QLineEdit* field = screen->passwordInput()->field();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        {
            SCOPED_TRACE("the placeholder");
            expectPlaceholderReads(field);
        }

        ASSERT_TRUE(typeText(tried));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] {
            rig.pump(0);
            return !rig.session->busy() && rig.session->lastError().has_value();
        }));
        ASSERT_EQ(field->selectedText(), tried);
        expectSelectedTextReads(field);
        ASSERT_TRUE(click(screen->passwordInput()->eyeButton()));
        ASSERT_TRUE(waitUntil([&] { return field->echoMode() == QLineEdit::Normal && field->hasFocus(); }));
        expectSelectedTextReads(field);
        render(window.get(), QStringLiteral("selected-failed-unlock-%1").arg(appearance(dark)));
    }
    useAppearance(false);
}

TEST(ReadableText, TheFailedUnlockInQuickAccessIsSelectedInColoursThatRead) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        SessionRig rig;
        QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
        QuickAccessPanel& panel = quickAccess.panel();
        QLineEdit* field = panel.lockedFace()->field();
        quickAccess.controller.show();
        ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow() && field->hasFocus(); }));
        {
            SCOPED_TRACE("the placeholder");
            expectPlaceholderReads(field);
        }
        ASSERT_TRUE(typeText(tried));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] {
            rig.background.runAll();
            return panel.lockedFace()->error()->isVisible();
        }));
        ASSERT_EQ(field->selectedText(), tried);
        expectSelectedTextReads(field);
        render(&panel, QStringLiteral("selected-failed-unlock-quick-access-%1").arg(appearance(dark)));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
    }
    useAppearance(false);
}

TEST(ReadableText, TheEditorsSelectedTitleTheSearchFieldAndThePlaceholdersRead) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        MainWindowRig rig;
        rig.unlock();
        const ItemOverview mail = rig.addLogin(MainWindowRig::Login());
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        ASSERT_TRUE(workspace);

        // Ctrl+A in the search field.
        QLineEdit* search = qobject_cast<TitleBand*>(workspace->titleBand())->searchField()->edit();
        ASSERT_TRUE(click(search));
        ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
        {
            SCOPED_TRACE("the search field's placeholder");
            expectPlaceholderReads(search);
        }
        ASSERT_TRUE(typeText(QStringLiteral("mail")));
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
        {
            SCOPED_TRACE("the search field");
            expectSelectedTextReads(search);
        }
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));

        // The edit sheet opens with the item's title selected.
        window->state().setEditing(mail);
        ItemSheets* sheets = workspace->sheets();
        ASSERT_TRUE(waitUntil([&] { return sheets->editSheet() && sheets->editSheet()->isActiveWindow(); }));
        ASSERT_TRUE(resizeForReal(sheets->editSheet(), sheets->editSheet()->size()));
        QLineEdit* title = sheets->editEditor()->titleField();
        ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
        if (!title->hasSelectedText()) {
            ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
        }
        {
            SCOPED_TRACE("the editor's title");
            expectSelectedTextReads(title);
        }
        render(sheets->editSheet(), QStringLiteral("selected-editor-title-%1").arg(appearance(dark)));
        // Every empty field of the sheet reads by its placeholder.
        for (QLineEdit* field : sheets->editSheet()->findChildren<QLineEdit*>()) {
            if (!field->isVisible() || !field->text().isEmpty() || field->placeholderText().isEmpty()) continue;
            SCOPED_TRACE(field->placeholderText().toStdString());
            expectPlaceholderReads(field);
        }
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !sheets->editSheet(); }));
    }
    useAppearance(false);
}

TEST(ReadableText, TheSecurityPagesPlaceholdersRead) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(appearance(dark).toStdString());
        useAppearance(dark);
        SessionRig rig;
        rig.startUnlocked();
        SecuritySettings page(rig.session());
        // Shown at the height it takes from its sections, which it settles only once laid out.
        page.show();
        page.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return page.isActiveWindow(); }));
        ASSERT_TRUE(settleForReal(&page));
        for (PasswordInput* input : {page.oldPasswordInput(), page.newPasswordInput(), page.confirmationInput()}) {
            SCOPED_TRACE(input->field()->placeholderText().toStdString());
            expectPlaceholderReads(input->field());
        }
        render(&page, QStringLiteral("security-placeholders-%1").arg(appearance(dark)));
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
