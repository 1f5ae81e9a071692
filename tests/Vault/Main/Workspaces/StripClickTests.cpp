// The lock and create screens' workspace strip in a real window under openbox, used with real pointer clicks through
// the X server: with one to four workspaces every tile and "New" take a click wherever the centre column lies, and
// what they do happens (the tile's workspace becomes the active one, "New" opens its card). Names read whole where
// the strip has room for them, and a longer one whole under the pointer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <limits>

#include "AppTest.h"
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

// The session's lock screen filling `window` (made afresh), shown for real at `size`.
UnlockView& showLockScreen(VaultSession& session, std::unique_ptr<QWidget>& window, QSize size) {
    auto* screen = new UnlockView(session);
    window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    EXPECT_TRUE(showForReal(window.get(), size));
    return *screen;
}

class StripClicks : public WorkspaceViews, public ::testing::WithParamInterface<std::tuple<int, bool>> {
  protected:
    UnlockView& showScreen() { return showLockScreen(rig.session(), window, QSize(1040, 680)); }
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

class StripNames : public WorkspaceViews {};

// A name the strip has room for reads whole ("Client Acme" is a little wider than the tile); a longer one ends in an
// ellipsis and reads whole under the pointer. The tiles stay apart and on the screen, at the smallest and the
// default size, light and dark.
TEST_F(StripNames, ANameReadsWholeWhereTheStripHasRoomAndTheRestUnderThePointer) {
    const QString longName = QStringLiteral("Infrastructure and Cloud Providers");
    const std::vector<Workspace> list = {personal(), in("Client Acme"), in(longName.toStdString())};
    for (const Workspace& workspace : list) rig.makeVault(workspace.path);
    VaultSession& session = startWith(list, list[1].id);
    for (const QSize size : {QSize(720, 480), QSize(1040, 680)}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (dark ? " dark" : " light"));
            useAppearance(dark);
            UnlockView& screen = showLockScreen(session, window, size);
            auto* strip = qobject_cast<WorkspaceStrip*>(screen.workspaceStrip());
            ASSERT_TRUE(strip);
            ASSERT_EQ(strip->tiles().size(), 3u);
            EXPECT_EQ(strip->tiles()[0]->shownName(), QStringLiteral("Personal"));
            EXPECT_EQ(strip->tiles()[1]->shownName(), QStringLiteral("Client Acme"));
            WorkspaceStripTile* cut = strip->tiles()[2];
            EXPECT_TRUE(cut->shownName().endsWith(QChar(0x2026))) << cut->shownName().toStdString();
            int previousRight = std::numeric_limits<int>::min() / 2;
            std::vector<QWidget*> row(strip->tiles().begin(), strip->tiles().end());
            row.push_back(strip->newButton());
            for (QWidget* tile : row) {
                EXPECT_TRUE(liesWithin(tile, window.get()));
                const int left = tile->mapTo(strip, QPoint()).x();
                EXPECT_GE(left, previousRight + WorkspaceStrip::spacing) << "tiles too close";
                previousRight = left + tile->width();
            }
            EXPECT_EQ(toolTipAt(cut).value_or(QString()), longName);
            render(window.get(), QStringLiteral("workspace-strip-%1x%2-%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(dark ? "dark" : "light"));
        }
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
