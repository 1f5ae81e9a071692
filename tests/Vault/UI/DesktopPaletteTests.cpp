// What a person reads and sees in real windows under openbox under the palettes desktops bring (the tests' plain light
// and dark ones, Breeze, Breeze Dark, a pale yellow highlight in both appearances, high contrast and a red highlight
// on a dark palette), measured from the pixels the
// program paints: the search field's placeholder and shortcut hint on the field's own fill, the failed unlock's
// message, the edit sheet's placeholders read at 4.5:1 or more; a switch on and off, its knob on its track, and the
// focus rings of a switch and a button, the menu's selected row and the sync dot stand at 3:1 or more against what
// is around them. Renderings of each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <algorithm>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "DesktopPalettes.h"
#include "MainWindowRig.h"
#include "MenuMarks.h"
#include "ShownPixels.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/ItemEditor/ItemEditor.h"
#include "UI/Main/ItemSheets.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/SearchField.h"
#include "UI/Main/TitleBand.h"
#include "UI/Settings/SettingsSwitch.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/UnlockStatus.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

// Text drawn in `widget` (its fill the commonest colour there, columns of a caret at `caretX` left out) reads at 4.5:1.
void expectTextReads(const QWidget* widget, const QString& what, std::optional<int> caretX = std::nullopt) {
    SCOPED_TRACE(what.toStdString());
    QImage picture = shown(widget);
    const QColor fill = commonest(picture, picture.rect());
    if (caretX)
        for (int y = 0; y < picture.height(); ++y)
            for (int x = *caretX - 3; x <= *caretX + 3; ++x)
                if (picture.rect().contains(x, y)) picture.setPixelColor(x, y, fill);
    EXPECT_GE(strongestContrast(picture, picture.rect(), fill), 4.5) << "on " << fill.name().toStdString();
}

int caretOf(QLineEdit* field) { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(); }

TEST(DesktopPalettes, TheSearchFieldTheSheetsPlaceholdersAndTheFailedUnlockRead) {
    for (const DesktopPalette& palette : desktopPalettes()) {
        SCOPED_TRACE(palette.name.toStdString());
        palette.apply();
        {
            // The failed unlock's message on the lock screen.
            MainWindowRig rig;
            auto window = rig.makeWindow();
            window->state().setDidShowWelcome(true);
            ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
            auto* screen = window->findChild<UnlockView*>();
            ASSERT_TRUE(screen);
            ASSERT_TRUE(waitUntil([&] { return screen->passwordInput()->field()->hasFocus(); }));
            ASSERT_TRUE(typeText(QStringLiteral("wrong one")));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
            QLabel* error = screen->status()->errorLabel();
            ASSERT_TRUE(waitUntil([&] {
                rig.pump(0);
                return error->isVisible() && !error->text().isEmpty();
            }));
            expectTextReads(error, QStringLiteral("the failed unlock: ") + error->text());
            render(window.get(), QStringLiteral("palette-failed-unlock-%1").arg(palette.name));
        }

        MainWindowRig rig;
        rig.unlock();
        MainWindowRig::Login bare;  // its empty fields read by their placeholders
        bare.urls = {};
        bare.tags = {};
        const ItemOverview mail = rig.addLogin(bare);
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        ASSERT_TRUE(workspace);
        SearchField* search = qobject_cast<TitleBand*>(workspace->titleBand())->searchField();
        expectTextReads(search->edit(), QStringLiteral("the search field's placeholder"));
        expectTextReads(search->hint(), QStringLiteral("the search field's hint"));
        ASSERT_TRUE(click(search->edit()));
        ASSERT_TRUE(waitUntil([&] { return search->edit()->hasFocus(); }));
        expectTextReads(search->edit(), QStringLiteral("the focused search field's placeholder"),
                        caretOf(search->edit()));
        expectTextReads(search->hint(), QStringLiteral("the focused search field's hint"));
        {
            // The focused field's edge stands out from the fill beside it.
            const QImage picture = shown(search);
            const QColor fill = picture.pixelColor(picture.width() / 2, picture.height() / 2 + 1);
            EXPECT_GE(strongestContrast(picture, QRect(picture.width() / 2 - 20, 0, 40, 2), fill), 3)
                << "the focused search field's edge on " << fill.name().toStdString();
        }
        render(window.get(), QStringLiteral("palette-search-%1").arg(palette.name));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));

        window->state().setEditing(mail);
        ItemSheets* sheets = workspace->sheets();
        ASSERT_TRUE(waitUntil([&] { return sheets->editSheet() && sheets->editSheet()->isActiveWindow(); }));
        ASSERT_TRUE(resizeForReal(sheets->editSheet(), sheets->editSheet()->size()));
        int placeholders = 0;
        for (QLineEdit* field : sheets->editSheet()->findChildren<QLineEdit*>()) {
            if (!field->isVisible() || !field->text().isEmpty() || field->placeholderText().isEmpty()) continue;
            const QRect inView = field->visibleRegion().boundingRect();
            if (inView.height() < field->height()) continue;  // below the sheet's edge
            ++placeholders;
            expectTextReads(field, QStringLiteral("the sheet's placeholder \"%1\"").arg(field->placeholderText()),
                            field->hasFocus() ? std::optional(caretOf(field)) : std::nullopt);
        }
        EXPECT_GE(placeholders, 2);
        render(sheets->editSheet(), QStringLiteral("palette-editor-%1").arg(palette.name));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return !sheets->editSheet(); }));
    }
    useAppearance(false);
}

// A card holding a switch that is on, one that is off and a button, in a real window; Tab brings the keyboard to the
// on switch and then to the button.
struct SwitchCard {
    QWidget window;
    QWidget* card;
    SettingsSwitch* on;
    SettingsSwitch* off;
    PillButton* button;

    SwitchCard() {
        auto* outer = new QHBoxLayout(&window);
        outer->setContentsMargins(16, 16, 16, 16);
        card = new QWidget(&window);
        card->setAutoFillBackground(true);
        card->setBackgroundRole(QPalette::Base);
        outer->addWidget(card);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        on = new SettingsSwitch(QStringLiteral("On"), card);
        on->setChecked(true);
        off = new SettingsSwitch(QStringLiteral("Off"), card);
        button = new PillButton(QStringLiteral("Sync now"), Codicon::sync, PillKind::secondary, false, card);
        row->addWidget(on);
        row->addWidget(off);
        row->addWidget(button);
        off->setFocusPolicy(Qt::NoFocus);
    }
};

// The strongest contrast against `surface` of the pixels of `widget` within `band` points of its outline.
double edgeAgainst(const QWidget* widget, int band, const QColor& surface) {
    const QImage picture = shown(widget);
    double strongest = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool nearEdge = x < band || y < band || x >= picture.width() - band || y >= picture.height() - band;
            if (nearEdge) strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), surface));
        }
    return strongest;
}

TEST(DesktopPalettes, SwitchesAndFocusRingsStandOutFromTheCard) {
    for (const DesktopPalette& palette : desktopPalettes()) {
        SCOPED_TRACE(palette.name.toStdString());
        palette.apply();
        SwitchCard card;
        ASSERT_TRUE(showForReal(&card.window, QSize(360, 120)));
        const QColor surface = shown(card.card).pixelColor(4, 4);
        {
            // The tracks, beside the knob.
            const QImage on = shown(card.on);
            const QColor onTrack = on.pixelColor(SettingsSwitch::ringRoom + 3, on.height() / 2);
            EXPECT_GE(contrastRatio(onTrack, surface), 3) << "on: " << onTrack.name().toStdString();
            const QImage off = shown(card.off);
            const QColor offTrack = off.pixelColor(off.width() - SettingsSwitch::ringRoom - 3, off.height() / 2);
            EXPECT_GE(contrastRatio(offTrack, surface), 3) << "off: " << offTrack.name().toStdString();
            // The knobs, on their tracks: the middle of each.
            const int knob = SettingsSwitch::trackSize.height() - 4;
            const QColor onKnob = on.pixelColor(on.width() - SettingsSwitch::ringRoom - 2 - knob / 2, on.height() / 2);
            EXPECT_GE(contrastRatio(onKnob, onTrack), 3) << "the knob on: " << onKnob.name().toStdString();
            const QColor offKnob = off.pixelColor(SettingsSwitch::ringRoom + 2 + knob / 2, off.height() / 2);
            EXPECT_GE(contrastRatio(offKnob, offTrack), 3) << "the knob off: " << offKnob.name().toStdString();
        }
        card.on->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pressKeys({QStringLiteral("shift+Tab"), QStringLiteral("Tab")}));
        ASSERT_TRUE(waitUntil([&] { return card.on->hasFocus(); }));
        EXPECT_GE(edgeAgainst(card.on, 2, surface), 3) << "the switch's focus ring";
        render(&card.window, QStringLiteral("palette-switch-focused-%1").arg(palette.name));
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
        ASSERT_TRUE(waitUntil([&] { return card.button->hasFocus(); }));
        EXPECT_GE(edgeAgainst(card.button, 2, surface), 3) << "the button's focus ring";
        render(&card.window, QStringLiteral("palette-button-focused-%1").arg(palette.name));
    }
    useAppearance(false);
}

// The selected row of the menu column and of the collapsed rail, told apart from the rows beside it by the mark at
// its leading edge, and the menu button's sync dot (sync off: its faded grey) on its ring, as the window paints them
// at the default and the least size: each at 3:1 or more.
TEST(DesktopPalettes, TheMenusSelectionAndTheSyncDotStandOut) {
    for (const DesktopPalette& palette : desktopPalettes()) {
        SCOPED_TRACE(palette.name.toStdString());
        palette.apply();
        MainWindowRig rig;
        rig.unlock();
        rig.addLogin(MainWindowRig::Login{});
        for (const QSize size : {MainWindow::defaultSize, MainWindow::minimumSize}) {
            auto window = rig.makeWindow();
            window->state().setDidShowWelcome(true);
            ASSERT_TRUE(showForReal(window.get(), size));
            rig.pump();
            expectMenuMarksStandOut(window.get(), QStringLiteral("%1 wide").arg(size.width()));
            render(window.get(), QStringLiteral("palette-menu-%1-%2").arg(size.width()).arg(palette.name));
        }
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
