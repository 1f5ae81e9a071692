/*
 * Exercises PasswordInput in small real windows: its hidden start and eye button, revealing by
 * click or Ctrl+H with text and focus kept, Return submitting once, inputs sharing one FlagBinding
 * switching together, autofocus, and rendered contrast in both appearances. The fixture stacks an
 * ordinary QLineEdit above the input so that tests can tell focus staying in the field from focus
 * staying elsewhere. The reveal flag lives in the fixture and is passed by pointer, so tests read
 * it to see what a click or shortcut did.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Theme/Theme.h"

using namespace drovane;

namespace {

// A window holding an ordinary line edit above a password input, shown and active.
class PasswordInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(320, 120);
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        input = new PasswordInput(QStringLiteral("Master password"), &revealed, false, Qt::AlignLeft, &window);
        layout->addWidget(input);
        window.show();
        window.activateWindow();
        // Focus checks only hold in an active window, so SetUp fails here if the window never
        // becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    }

    QWidget window;
    // It starts false, so every input bound to it begins hidden.
    FlagBinding revealed{false};
    QLineEdit* other = nullptr;
    PasswordInput* input = nullptr;
};

}  // namespace

TEST_F(PasswordInputTest, HiddenByDefaultWithTheEyeButton) {
    EXPECT_EQ(input->field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(input->field()->placeholderText(), QStringLiteral("Master password"));
    EXPECT_EQ(input->eyeButton()->icon(), Codicon::eye);
    EXPECT_EQ(input->eyeButton()->help(), QStringLiteral("Show password"));
    EXPECT_EQ(input->eyeButton()->diameter(), 24);
    EXPECT_EQ(input->eyeButton()->kind(), PillKind::ghost);
}

TEST_F(PasswordInputTest, RevealingAndHidingKeepsTextAndFocus) {
    input->field()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return input->field()->hasFocus(); }));
    QTest::keyClicks(input->field(), QStringLiteral("s3cr3t pass"));
    // (12, 12) is the centre of the 24-pixel eye button.
    QTest::mouseClick(input->eyeButton(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(revealed.value());
    EXPECT_EQ(input->field()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(input->eyeButton()->icon(), Codicon::eyeClosed);
    EXPECT_EQ(input->eyeButton()->accessibleName(), QStringLiteral("Hide password"));
    // Pending events are run before focus is checked, so the result reflects the state after the
    // click has been handled.
    QApplication::processEvents();
    EXPECT_TRUE(input->field()->hasFocus());
    QTest::keyClicks(input->field(), QStringLiteral("!"));
    QTest::mouseClick(input->eyeButton(), Qt::LeftButton, {}, QPoint(12, 12));
    QApplication::processEvents();
    EXPECT_FALSE(revealed.value());
    EXPECT_EQ(input->text(), QStringLiteral("s3cr3t pass!"));
    EXPECT_TRUE(input->field()->hasFocus());
}

TEST_F(PasswordInputTest, TabSkipsTheEyeAndCtrlHInTheFieldPressesIt) {
    auto* next = new QLineEdit(&window);
    window.layout()->addWidget(next);
    input->field()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return input->field()->hasFocus(); }));
    QTest::keyClicks(input->field(), QStringLiteral("a b"));
    // Ctrl+H goes to the field itself. It toggles the flag without typing anything, as the
    // unchanged "a b" shows.
    QTest::keyClick(input->field(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(revealed.value());
    QApplication::processEvents();
    EXPECT_TRUE(input->field()->hasFocus());
    EXPECT_EQ(input->text(), QStringLiteral("a b"));
    QTest::keyClick(input->field(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(revealed.value());
    // Tab passes over the eye button straight to `next`, and leaving the field does not change the
    // flag.
    QTest::keyClick(input->field(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_FALSE(revealed.value());
}

TEST_F(PasswordInputTest, EyeClickDoesNotPullFocusFromAnotherControl) {
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    QTest::mouseClick(input->eyeButton(), Qt::LeftButton, {}, QPoint(12, 12));
    QApplication::processEvents();
    EXPECT_TRUE(revealed.value());
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(input->field()->hasFocus());
}

TEST_F(PasswordInputTest, ReturnSubmitsOnceInEitherVariant) {
    QSignalSpy submits(input, &PasswordInput::submitted);
    // Each pass switches the same field between hidden and revealed. In each variant, Return must
    // emit submitted exactly once.
    for (bool shown : {false, true}) {
        revealed.setValue(shown);
        submits.clear();
        QTest::keyClick(input->field(), Qt::Key_Return);
        EXPECT_EQ(submits.count(), 1) << "revealed " << shown;
    }
}

TEST_F(PasswordInputTest, InputsSharingTheFlagSwitchTogether) {
    // The second input is never added to the layout. Only its state is checked, to show that it
    // follows the shared flag.
    auto* second = new PasswordInput(QStringLiteral("Repeat"), &revealed, false, Qt::AlignLeft, &window);
    QTest::mouseClick(input->eyeButton(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(second->field()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(second->eyeButton()->icon(), Codicon::eyeClosed);
}

TEST(PasswordInput, AutofocusTakesFocusWhenShownAndOnlyThen) {
    for (bool autofocus : {true, false}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(other);
        // No flag is passed, so only autofocus and alignment are tried. Each pass puts focus on
        // `other` before showing the window.
        auto* input = new PasswordInput(QStringLiteral("Password"), nullptr, autofocus, Qt::AlignCenter, &window);
        layout->addWidget(input);
        other->setFocus();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
        QApplication::processEvents();
        EXPECT_EQ(input->field()->hasFocus(), autofocus);
        EXPECT_EQ(input->field()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

TEST(PasswordInputRenderings, HiddenAndRevealed) {
    test::renderBothAppearances(
        QStringLiteral("password-input"),
        [] {
            auto* sheet = new QWidget;
            auto* layout = new QVBoxLayout(sheet);
            // Two inputs, each with its own FlagBinding owned by the sheet, one hidden and one
            // revealed, are followed by an empty input with no flag. That makes the three counted
            // below.
            for (bool shown : {false, true}) {
                auto* flag = new FlagBinding(shown, sheet);
                auto* input = new PasswordInput(QStringLiteral("Master password"), flag, false, Qt::AlignLeft);
                input->setText(QStringLiteral("correct horse"));
                input->setMinimumWidth(260);
                layout->addWidget(input);
            }
            auto* empty = new PasswordInput(QStringLiteral("Master password"), nullptr, false, Qt::AlignLeft);
            layout->addWidget(empty);
            return sheet;
        },
        [](QWidget* sheet, const QImage& picture, const QRect& area, bool) {
            const auto inputs = sheet->findChildren<PasswordInput*>();
            ASSERT_EQ(inputs.size(), 3);
            for (PasswordInput* input : inputs) {
                QLineEdit* field = input->field();
                SCOPED_TRACE(field->displayText().toStdString());
                // What the field shows (the text, its bullets or the placeholder) fits in it.
                const QString shown = field->text().isEmpty() ? field->placeholderText() : field->displayText();
                // What the field shows must fit with at least 8 pixels to spare.
                EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance(shown) + 8);
                const QRect where(field->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), field->size());
                // `area.topLeft()` moves the field's rectangle from sheet coordinates into the
                // picture. A placeholder needs only 1.3:1 against the canvas, while typed text
                // needs 4.5:1.
                EXPECT_GT(test::strongestContrast(picture, where, Theme::canvas()),
                          field->text().isEmpty() ? 1.3 : 4.5);
                EXPECT_EQ(input->eyeButton()->size(), QSize(24, 24));
                const QRect eye(input->eyeButton()->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), QSize(24, 24));
                EXPECT_GT(test::strongestContrast(picture, eye, Theme::canvas()), 2) << "the eye glyph";
            }
            // The first two inputs found are compared, which are expected to be the hidden and
            // revealed pair. Bullets and plain text must differ.
            EXPECT_NE(inputs[0]->field()->displayText(), inputs[1]->field()->displayText()) << "hidden and revealed";
        });
}
