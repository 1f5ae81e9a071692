// The tests' real input layer against plain Qt widgets in a real window under openbox: a click reaches only what a
// person could click (not a button a transparent sibling covers), keys go to the focused widget, and each action
// returns once the program has handled it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "DesktopInput.h"

namespace drovane::test {
namespace {

struct ClickCounter {
    explicit ClickCounter(QPushButton* button) {
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    int clicks = 0;
};

TEST(DesktopInputTest, AClickReachesOnlyWhatIsNotCovered) {
    auto window = std::make_unique<QWidget>();
    auto* open = new QPushButton(QStringLiteral("Open"), window.get());
    auto* covered = new QPushButton(QStringLiteral("Covered"), window.get());
    open->setGeometry(20, 20, 120, 32);
    covered->setGeometry(20, 80, 120, 32);
    auto* cover = new QWidget(window.get());  // transparent, but it takes the pointer
    cover->setGeometry(0, 70, 300, 60);
    cover->raise();
    ClickCounter opened(open), coveredClicks(covered);
    ASSERT_TRUE(showForReal(window.get(), QSize(300, 200)));

    EXPECT_TRUE(reachableByClick(open));
    EXPECT_FALSE(reachableByClick(covered));
    ASSERT_TRUE(click(open));
    ASSERT_TRUE(click(covered));
    EXPECT_EQ(opened.clicks, 1);
    EXPECT_EQ(coveredClicks.clicks, 0);

    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    EXPECT_TRUE(reachableByClick(covered));
    ASSERT_TRUE(click(covered));
    EXPECT_EQ(coveredClicks.clicks, 1);
}

TEST(DesktopInputTest, KeysGoToTheFocusedFieldAndTabMovesOn) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    ASSERT_TRUE(showForReal(window.get(), QSize(300, 120)));
    ASSERT_TRUE(click(first));
    ASSERT_TRUE(first->hasFocus());

    ASSERT_TRUE(typeText(QStringLiteral("Ab c")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("question"), QStringLiteral("shift+Tab")}));
    EXPECT_EQ(first->text(), QStringLiteral("Ab c"));
    EXPECT_EQ(second->text(), QStringLiteral("?"));
    EXPECT_TRUE(first->hasFocus());
}

TEST(DesktopInputTest, ResizingAShownWindowWaitsForTheNewSize) {
    auto window = std::make_unique<QWidget>();
    auto* button = new QPushButton(QStringLiteral("Corner"), window.get());
    ASSERT_TRUE(showForReal(window.get(), QSize(400, 300)));
    ASSERT_TRUE(resizeForReal(window.get(), QSize(900, 600)));
    button->move(800, 540);
    EXPECT_TRUE(liesWithin(button, window.get()));
    EXPECT_TRUE(reachableByClick(button));
    ASSERT_TRUE(resizeForReal(window.get(), QSize(500, 400)));
    EXPECT_FALSE(liesWithin(button, window.get()));
    EXPECT_FALSE(reachableByClick(button));
}

}  // namespace
}  // namespace drovane::test
