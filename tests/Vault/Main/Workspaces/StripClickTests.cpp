// The lock and create screens' workspace strip in a real window under openbox, used with real pointer clicks through
// the X server: with one to four workspaces every tile and "New" take a click wherever the centre column lies, and
// what they do happens (the tile's workspace becomes the active one, "New" opens its card).

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "DesktopInput.h"
#include "Session/VaultSession.h"
#include "UI/Main/DashedAddButton.h"
#include "UI/Main/WorkspaceStrip.h"
#include "UI/Main/WorkspaceStripTile.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/Unlock/UnlockView.h"
#include "WaitUntil.h"
#include "WorkspaceViewFixture.h"

namespace drovane::test {
namespace {

class StripClicks : public WorkspaceViews, public ::testing::WithParamInterface<std::tuple<int, bool>> {
  protected:
    UnlockView& showScreen() {
        auto* screen = new UnlockView(rig.session());
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        EXPECT_TRUE(showForReal(window.get(), QSize(1040, 680)));
        return *screen;
    }
};

TEST_P(StripClicks, EveryTileAndNewTakeARealClick) {
    const auto [count, withVaults] = GetParam();
    std::vector<Workspace> list = {personal()};
    for (int i = 1; i < count; ++i) list.push_back(in("Space " + std::to_string(i)));
    if (withVaults)
        for (const Workspace& workspace : list) rig.makeVault(workspace.path);
    VaultSession& session = startWith(list, list[0].id);
    UnlockView& screen = showScreen();
    EXPECT_EQ(screen.face(), withVaults ? UnlockForm::Face::lock : UnlockForm::Face::create);
    auto* strip = qobject_cast<WorkspaceStrip*>(screen.workspaceStrip());
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->tiles().size(), size_t(count));

    // From the last tile to the first, so that each click switches.
    for (int i = count - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        WorkspaceStripTile* tile = strip->tiles()[size_t(i)];
        EXPECT_TRUE(reachableByClick(tile));
        ASSERT_TRUE(click(tile));
        EXPECT_TRUE(waitUntil([&] { return session.activeWorkspaceID() == list[size_t(i)].id; }));
    }
    EXPECT_TRUE(reachableByClick(strip->newButton()));
    ASSERT_TRUE(click(strip->newButton()));
    EXPECT_TRUE(openCard()) << "a click on New opens its card";
}

INSTANTIATE_TEST_SUITE_P(OneToFourWorkspaces, StripClicks,
                         testing::Combine(testing::Values(1, 2, 3, 4), testing::Bool()));

}  // namespace
}  // namespace drovane::test
