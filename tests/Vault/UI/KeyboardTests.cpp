// Keyboard use and what assistive technology reads through Qt's accessibility interface.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "FocusWalk.h"
#include "UI/Buttons/Dropdown.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Look/LookEditorCard.h"
#include "UI/Look/StylePicker.h"
#include "UI/Popup/MenuList.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Theme/Theme.h"
#include "UI/Tips/InfoTip.h"

using namespace drovane;

namespace {

// Returns the Name text that Qt's accessibility layer gives for the object, which is what a screen
// reader reads. An object without an accessible interface yields an empty string, so the emptiness
// checks fail for it as they would for a missing name.
QString accessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

using test::accentPixels;

// A window with a line edit followed by one control of each kind, shown and active.
class KeyboardTest : public ::testing::Test {
  protected:
    // The line edit comes first and every other control follows in layout order, which is the Tab
    // order the first test expects. Focus is only reported once the window is active, so
    // activation is awaited before focus is set. A failed ASSERT here skips the test body.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        start = new QLineEdit;
        start->setAccessibleName(QStringLiteral("Search"));
        pill = new PillButton(QStringLiteral("Save"), Codicon::save, PillKind::primary, false);
        dropdown = new Dropdown(1,
                                {{1, QStringLiteral("One"), std::nullopt, std::nullopt},
                                 {2, QStringLiteral("Two"), std::nullopt, std::nullopt}},
                                120);
        // The menu button gets its single "Export" row from the lambda, so opening it by key gives
        // the shared controller a panel.
        menuButton = new MenuButton(QStringLiteral("More"), Codicon::ellipsis, PillKind::ghost, true, false, [] {
            MenuItem item;
            item.title = QStringLiteral("Export");
            return std::vector<MenuItem>{item};
        });
        iconButton = new IconButton(Codicon::copy, QStringLiteral("Copy password"), PillKind::secondary, 28);
        infoTip = new InfoTip(QStringLiteral("What is explained?"), QStringLiteral("An explanation."));
        password = new PasswordInput(QStringLiteral("Master password"), nullptr);
        // Left alignment keeps each control at its own width, so the painted images in the
        // focus-ring test are the controls' natural sizes.
        for (QWidget* w :
             std::initializer_list<QWidget*>{start, pill, dropdown, menuButton, iconButton, infoTip, password})
            layout->addWidget(w, 0, Qt::AlignLeft);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
        start->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return start->hasFocus(); }));
    }

    // Showing the shared controller an empty list is how these tests clear any panel left open, so
    // the next test does not start with a popup. processEvents lets that take effect before the
    // window goes away.
    void TearDown() override {
        MenuPanelController::shared().show({}, pill, 0, false);
        QApplication::processEvents();
    }

    // The window owns every control through its layout; the pointers below do not own them and
    // stay valid until the fixture is destroyed.
    QWidget window;
    QLineEdit* start = nullptr;
    PillButton* pill = nullptr;
    Dropdown* dropdown = nullptr;
    MenuButton* menuButton = nullptr;
    IconButton* iconButton = nullptr;
    InfoTip* infoTip = nullptr;
    PasswordInput* password = nullptr;
};

}  // namespace

// Each Tab goes to whichever widget has focus at that moment, so a control that kept the key would
// break the chain and every later expectation. There are seven stops, and the last one wraps back
// to the line edit. The password control is reached through field(), not through its wrapper.
TEST_F(KeyboardTest, TabReachesEveryControlInTurn) {
    // The password's eye is not a stop of its own (its key is Ctrl+H in the field): Tab wraps round to the start.
    const std::vector<QWidget*> expected = {pill, dropdown, menuButton, iconButton, infoTip, password->field(), start};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // A click acts without moving the focus.
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    // After the wrap, focus is on the line edit, so this checks that the click did not move focus
    // to the pill.
    EXPECT_EQ(QApplication::focusWidget(), start);
}

// Ten rounds, Space and then Return on each of five controls. The plain buttons count their
// clicked signal, and the controls that open a popup are judged by the shared panel existing.
TEST_F(KeyboardTest, SpaceAndReturnActOnTheFocusedControl) {
    QSignalSpy pillClicks(pill, &QAbstractButton::clicked), circleClicks(iconButton, &QAbstractButton::clicked);
    // acted is a predicate that waitUntil polls, because a popup can appear only after later
    // events are handled.
    const struct {
        QWidget* control;
        std::function<bool()> acted;
    } cases[] = {
        {pill, [&] { return pillClicks.count() == 1; }},
        {iconButton, [&] { return circleClicks.count() == 1; }},
        {dropdown, [] { return MenuPanelController::shared().panel() != nullptr; }},
        {menuButton, [] { return MenuPanelController::shared().panel() != nullptr; }},
        {infoTip, [] { return MenuPanelController::shared().panel() != nullptr; }},
    };
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.control->metaObject()->className()) +
                         (key == Qt::Key_Space ? " space" : " return"));
            // The spies are cleared each round, so "count == 1" counts only this key press.
            pillClicks.clear();
            circleClicks.clear();
            // The window becomes active again once the previous popup has gone.
            c.control->setFocus(Qt::TabFocusReason);
            // Waiting here also covers the time the window needs to become active again after the
            // previous popup closes.
            ASSERT_TRUE(test::waitUntil([&] { return c.control->hasFocus(); }));
            QTest::keyClick(c.control, key);
            EXPECT_TRUE(test::waitUntil(c.acted));
            // Closes this round's popup, so the next control's panel check cannot pass because of
            // a leftover panel.
            MenuPanelController::shared().show({}, pill, 0, false);
            QApplication::processEvents();
        }
    }
}

// In each appearance, every control is painted with focus elsewhere and then with Tab focus. The
// focused image must be the same size and have more accent pixels, by more than the control's
// width, so a few stray pixels do not count. The pairs are collected into a sheet saved to the
// renderings folder.
TEST_F(KeyboardTest, AFocusRingShowsWhileAControlHasFocus) {
    QWidget* controls[] = {pill, dropdown, menuButton, iconButton, infoTip};
    for (bool dark : {false, true}) {
        test::useAppearance(dark);
        // A sheet of each control without and with focus, side by side.
        QImage sheet(2 * 160 + 24, int(std::size(controls)) * 44 + 16, QImage::Format_ARGB32);
        sheet.fill(Theme::canvas());
        QPainter painter(&sheet);
        int row = 0;
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->metaObject()->className());
            // Focus goes back to the line edit first, so the resting picture is unfocused even
            // though the previous control held focus.
            start->setFocus();
            ASSERT_TRUE(test::waitUntil([&] { return start->hasFocus(); }));
            const QImage resting = test::paintTransparent(control);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return control->hasFocus(); }));
            const QImage focused = test::paintTransparent(control);
            EXPECT_EQ(focused.size(), resting.size()) << "the ring takes no room";
            if (control == pill) {
                EXPECT_NE(focused, resting) << "on an accent fill the ring shows by its inner line";
            } else {
                EXPECT_GT(accentPixels(focused), accentPixels(resting) + control->width()) << "an accent ring";
            }
            // Row i is drawn at y = 8 + 44·i. The resting image goes at x = 8 and the focused one
            // at x = 8 + 160 + 8 = 176.
            painter.drawImage(8, 8 + 44 * row, resting);
            painter.drawImage(8 + 160 + 8, 8 + 44 * row, focused);
            ++row;
        }
        painter.end();
        sheet.save(test::renderingsFolder() + QStringLiteral("/focus-rings") +
                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    // Light appearance is restored so later tests do not inherit dark.
    test::useAppearance(false);
}

// The editor card adds its own controls to the window. Every descendant whose policy includes Tab
// focus must have a name, and at least ten must be found, so the loop cannot pass by seeing
// nothing.
TEST_F(KeyboardTest, EveryControlHasAnAccessibleName) {
    auto* card = new LookEditorCard(QStringLiteral("New category"), QStringLiteral("Create"), QStringLiteral("Name"),
                                    nullptr, nullptr, QString(), QStringLiteral("folder"), QStringLiteral("blue"));
    window.layout()->addWidget(card);
    QApplication::processEvents();
    int controls = 0;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // The bitwise test matches TabFocus, StrongFocus and WheelFocus, which all include the
        // TabFocus bit, and skips ClickFocus and NoFocus.
        if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
        ++controls;
        EXPECT_FALSE(accessibleName(widget).isEmpty()) << widget->metaObject()->className();
    }
    EXPECT_GE(controls, 10);
    // The field takes the label that was passed to PasswordInput as its name.
    EXPECT_EQ(accessibleName(password->field()), QStringLiteral("Master password"));
    // The eye is no Tab stop, but the pointer and assistive technology still find it by its name.
    EXPECT_EQ(accessibleName(password->eyeButton()), QStringLiteral("Show password"));
    EXPECT_EQ(accessibleName(card->nameField()), QStringLiteral("Name"));
}

// Opens the shared panel with three rows: the second is checked and the third has a subtitle. Each
// action logs its 1-based index, so the log shows which row ran.
TEST_F(KeyboardTest, MenuRowsExposeTheirNamesSelectionAndFocus) {
    std::vector<std::string> log;
    std::vector<MenuItem> items(3);
    const char* titles[] = {"Rename", "Duplicate", "Delete"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].title = QString::fromLatin1(titles[i]);
        // i is captured by value so each row logs its own index; log is captured by reference and
        // lives until the end of the test.
        items[i].action = [&log, i] { log.push_back("action " + std::to_string(i + 1)); };
    }
    items[1].checked = true;
    items[2].subtitle = QStringLiteral("Cannot be undone");
    MenuPanelController::shared().show(std::move(items), pill, 0, false);
    ASSERT_NE(MenuPanelController::shared().panel(), nullptr);
    auto* list = MenuPanelController::shared().panel()->findChild<MenuList*>();
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 3);
    // QAccessibleInterface::rect() is in screen coordinates, so the list's rectangle is mapped to
    // global coordinates before comparing.
    const QRect listOnScreen(list->mapToGlobal(QPoint(0, 0)), list->size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = menu->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::MenuItem);
        EXPECT_EQ(row->text(QAccessible::Name), QString::fromLatin1(titles[i]));
        EXPECT_EQ(row->parent(), menu);
        EXPECT_EQ(menu->indexOfChild(row), i);
        EXPECT_TRUE(listOnScreen.contains(row->rect()));
        // childAt also takes screen coordinates; a hit test at each row's centre must return that
        // same row.
        EXPECT_EQ(menu->childAt(row->rect().center().x(), row->rect().center().y()), row);
        EXPECT_EQ(row->state().selected, i == 1) << "checked rows read as selected";
        EXPECT_EQ(row->state().focused, i == 1) << "the highlighted row has the focus";
    }
    EXPECT_EQ(menu->child(2)->text(QAccessible::Description), QStringLiteral("Cannot be undone"));
    // The highlight starts on the checked row (index 1), and Down moves it to row 2. The menu's
    // focusChild follows it.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(menu->child(2)->state().focused);
    EXPECT_EQ(menu->focusChild(), menu->child(2));
    // Pressing a row through its action chooses it, closing the popup first.
    QAccessibleActionInterface* press = menu->child(0)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    // Events are handled before the checks, so the effects of choosing the row are in place
    // whether they were immediate or posted.
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"action 1"});
    EXPECT_EQ(MenuPanelController::shared().panel(), nullptr);
}

// With 8 swatches and all 49 icon names, the picker's accessible children are the swatches at 0–7
// followed by the cells at 8–56. Cell 8 + 13 = 21 is "folder", name index 13. Checked and selected
// both follow the current colour, teal at swatch 4, and the current icon.
TEST(StylePickerAccessibility, SwatchesAndCellsAreNamedRadioButtons) {
    StylePicker picker(QStringLiteral("folder"), QStringLiteral("teal"), 8, CategoryStyle::allIconNames());
    picker.resize(268, picker.sizeHint().height());
    picker.show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 8 + 49);
    const struct {
        int index;
        const char* name;
        bool checked;
    } cases[] = {{0, "blue", false},       {4, "teal", true},      {7, "grey", false}, {8, "drovane.overview", false},
                 {8 + 13, "folder", true}, {8 + 48, "note", false}};
    for (const auto& c : cases) {
        QAccessibleInterface* part = face->child(c.index);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->role(), QAccessible::RadioButton) << c.name;
        EXPECT_EQ(part->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(part->state().checked, c.checked) << c.name;
        EXPECT_EQ(part->state().selected, c.checked) << c.name;
    }
    // Pressing swatch 2 chooses green and moves the checked state off swatch 4. Pressing child 8,
    // the first cell, chooses name index 0.
    face->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker.colorName(), QStringLiteral("green"));
    EXPECT_TRUE(face->child(2)->state().checked);
    EXPECT_FALSE(face->child(4)->state().checked);
    face->child(8)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker.iconName(), QStringLiteral("drovane.overview"));
}
