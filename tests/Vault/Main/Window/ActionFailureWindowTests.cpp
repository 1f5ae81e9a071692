// A failed action of the unlocked window, as a person meets it in the real window under openbox: Rotate on a vault
// whose items cannot be written says at once, at the window's foot, which item and which action failed and why,
// without the temporary file the store tried; the message stays until it is dismissed or the next action succeeds,
// and a lock takes it away rather than handing it to the lock screen.

#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <fstream>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDetailView.h"
#include "UI/Main/ActionFailureBar.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/MainWorkspace.h"
#include "WaitUntil.h"

namespace fs = std::filesystem;

namespace drovane::test {
namespace {

class ActionFailureWindowTest : public ::testing::Test {
  protected:
    // The folder of the item files becomes a plain file, so every write of an item fails (the tests run as root,
    // for whom a folder without write permission is no obstacle).
    void breakItemsFolder() {
        fs::rename(items, items.string() + ".aside");
        std::ofstream(items) << "not a folder";
    }
    void repairItemsFolder() {
        fs::remove(items);
        fs::rename(items.string() + ".aside", items);
    }

    // Unlocks, shows the window at its first size and opens the page of a new login ("Mail"), ready to rotate.
    bool showLoginPage() {
        rig.unlock();
        const ItemOverview mail = rig.addLogin(MainWindowRig::Login());
        window = rig.makeWindow();
        if (!showForReal(window.get(), QSize(1040, 680))) return false;
        window->state().setSelectedItem(mail.id());
        return waitUntil([&] {
            rig.pump(0);
            return itemPage() && itemPage()->canRotate();
        });
    }

    ItemDetailView* itemPage() {
        auto* workspace = qobject_cast<MainWorkspace*>(window->content());
        return workspace ? workspace->detailPane()->itemPage() : nullptr;
    }
    // Rotate as the page shows it at this width: a labelled pill or a round icon.
    QWidget* rotateButton() {
        return itemPage()->showsLabelledActions() ? static_cast<QWidget*>(itemPage()->rotatePill())
                                                  : static_cast<QWidget*>(itemPage()->rotateIcon());
    }

    MainWindowRig rig;
    fs::path items = rig.rig.defaultVault() / "items";
    std::unique_ptr<MainWindow> window;
};

TEST_F(ActionFailureWindowTest, AFailedRotateSaysAtOnceWhichItemFailedAndWhyUntilDismissedOrTheNextSuccess) {
    ASSERT_TRUE(showLoginPage());
    ActionFailureBar* bar = window->failureBar();
    EXPECT_FALSE(bar->isVisible());

    breakItemsFolder();
    ASSERT_TRUE(click(rotateButton()));
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    const QString text = bar->textLabel()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Couldn't rotate \u201CMail\u201D. The vault folder can't be written")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".tmp-"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".vitem"))) << text.toStdString();
    EXPECT_TRUE(liesWithin(bar, window.get()));
    EXPECT_TRUE(reachableByClick(bar->dismissButton()));
    expectEveryLabelShowsItsText(bar);
    useAppearance(false);
    render(window.get(), "main-window-action-failed-light");
    useAppearance(true);
    render(window.get(), "main-window-action-failed-dark");
    useAppearance(false);

    ASSERT_TRUE(click(bar->dismissButton()));
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_FALSE(rig.session->lastError());

    // Failing again says so again; succeeding after the repair takes the message away.
    ASSERT_TRUE(click(rotateButton()));
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    repairItemsFolder();
    ASSERT_TRUE(click(rotateButton()));
    rig.pump(0);
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_FALSE(rig.session->lastError());
}

TEST_F(ActionFailureWindowTest, ALockTakesTheMessageAwayInsteadOfLeavingItToTheLockScreen) {
    ASSERT_TRUE(showLoginPage());
    breakItemsFolder();
    itemPage()->rotate();
    ASSERT_TRUE(window->failureBar()->isVisible());

    rig.session->lock();
    rig.pump(0);
    EXPECT_TRUE(window->showsLockScreen());
    EXPECT_FALSE(window->failureBar()->isVisible());
    EXPECT_FALSE(rig.session->lastError());
    repairItemsFolder();
}

}  // namespace
}  // namespace drovane::test
