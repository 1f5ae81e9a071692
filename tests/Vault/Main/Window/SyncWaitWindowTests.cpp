// The sync folder's lock held by a writer stopped in the middle of a write (here another program on this computer), as
// a person meets it in the program's real windows under openbox at the smallest, the default and a large size: the
// Overview's Sync card, Settings › Sync, the footer's dot and its menu card each say that the sync waits, whole and
// naming the writer truthfully, and none of them looks like an error: no "Error", nothing red. Once the writer goes
// on, the next sync gets through. Renderings of the windows, light and dark.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <chrono>
#include <filesystem>
#include <memory>

#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Support/StoppedProcess.h"
#include "Support/TempDir.h"
#include "Sync/FolderStore.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Icons/Icon.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Main/OverviewCards.h"
#include "UI/Main/SidebarFooter.h"
#include "UI/Main/SummaryCard.h"
#include "UI/Popup/MenuPanel.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Settings/SyncSettings.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"
#include "WindowSizes.h"

namespace fs = std::filesystem;

namespace drovane::test {
namespace {

using Status = SyncCoordinator::Status;
constexpr size_t syncCard = 2;

// Whether `colour` is of the hue of the theme's red: what a person takes for an error.
bool looksRed(const QColor& colour) {
    const int apart = std::abs(colour.hsvHue() - Theme::red().hsvHue());
    return colour.hsvSaturation() > 100 && std::min(apart, 360 - apart) < 20;
}

// The pixels of `widget`, as its window shows it, that look red.
int redPixels(const QWidget* widget) {
    QApplication::processEvents();
    const QImage picture = widget->window()
                               ->grab()
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32)
                               .copy(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += looksRed(picture.pixelColor(x, y)) ? 1 : 0;
    return count;
}

class SyncWaitWindow : public ::testing::Test {
  protected:
    SyncWaitWindow() {
        // A writer is waited for a moment, not the program's minute.
        rig.rig.makeRemoteStore = [](const RemoteConfig& config, const std::optional<std::string>&) {
            return std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path, std::nullopt,
                                                 std::chrono::milliseconds(200));
        };
        rig.unlock();
        rig.addLogin(MainWindowRig::Login());
        rig.sync->apply(RemoteConfig::folder(root), std::nullopt, true);
        settle();
    }

    // Every run the sync asked for, to its end.
    void settle() {
        for (int round = 0; round < 8; ++round) rig.pump(3);
    }

    static MainWorkspace* workspace(const MainWindow& window) { return qobject_cast<MainWorkspace*>(window.content()); }

    MainMenuCard* openMenuCard(const MainWindow& window) {
        SidebarFooter* footer = nullptr;
        for (SidebarFooter* candidate : window.findChildren<SidebarFooter*>())
            if (candidate->isVisible()) footer = candidate;
        if (!footer || !click(footer->menuButton())) return nullptr;
        if (!waitUntil([] { return MenuPanelController::shared().panel() != nullptr; })) return nullptr;
        return qobject_cast<MainMenuCard*>(MenuPanelController::shared().panel()->content());
    }

    // The Overview as a person brings it up: the list may take the keyboard with its first row as the window shows or
    // a menu closes, so it is a click away. Once its cards show, settled.
    OverviewCards* showOverview(const MainWindow& window) {
        if (!MainWindowRig::clickOverview(window) || !pointAt(QPoint(0, 0))) return nullptr;
        OverviewCards* overview = nullptr;
        const bool shown = waitUntil([&] {
            rig.pump(0);
            overview = qobject_cast<OverviewCards*>(workspace(window)->detailPane()->overviewPage());
            return overview && overview->isVisible() && overview->summaryCards().at(syncCard)->isVisible();
        });
        return shown && settleForReal(const_cast<MainWindow*>(&window)) ? overview : nullptr;
    }

    bool closeMenuCard() {
        return pressKeys({QStringLiteral("Escape")}) && waitUntil([] {
                   return MenuPanelController::shared().panel() == nullptr ||
                          !MenuPanelController::shared().panel()->isVisible();
               });
    }

    TempDir folders;
    fs::path root = folders / "Sync" / "Drovane";
    MainWindowRig rig;
};

TEST_F(SyncWaitWindow, AStoppedWriterHoldingTheFolderIsAWaitShownWholeAndNeverAsAnError) {
    ASSERT_EQ(rig.sync->status(), Status::idle());
    // Made before the fork: the child only opens, locks and stops.
    const std::string lockFile = (root / FolderStore::lockFileName).native();
    StoppedProcess writer([&](const StoppedProcess::Stop& stop) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 71;
        stop();
        return 0;
    });
    ASSERT_TRUE(writer.stopped()) << "the writer ended with " << writer.exitStatus();

    MainWindowRig::Login second;
    second.title = "Bank";
    rig.addLogin(second);
    settle();  // the sync the save asked for, which waits for the writer as long as the store's patience
    const QString text =
        QStringLiteral("Another computer or program is writing to the sync folder %1; the sync will try again.")
            .arg(QString::fromStdString(root.native()));
    ASSERT_EQ(rig.sync->status(), Status::waiting(text));

    // Settings › Sync: the whole text, beside a glyph that is no warning and nothing red.
    SettingsWindow settings(rig.environment(), AppParts::program(), [](AppMenu::Action, QWidget*) {});
    ASSERT_TRUE(showForReal(&settings, settings.size()));
    auto* view = settings.findChild<SettingsView*>();
    ASSERT_TRUE(click(view->tabButton(SettingsTab::sync)));
    ASSERT_TRUE(waitUntil([&] { return view->tab() == SettingsTab::sync; }));
    ASSERT_TRUE(settleForReal(&settings));
    auto* page = static_cast<SyncSettings*>(view->page(SettingsTab::sync));
    EXPECT_EQ(page->statusLabel()->text(), text);
    EXPECT_EQ(page->statusIcon()->icon(), Codicon::history);
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        ASSERT_TRUE(settleForReal(&settings));
        SCOPED_TRACE(dark ? "dark" : "light");
        expectEveryLabelShowsItsText(page);
        EXPECT_EQ(redPixels(page->statusIcon()), 0);
        EXPECT_EQ(redPixels(page->statusLabel()), 0);
        render(&settings, QStringLiteral("sync-wait-settings-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
    settings.close();

    for (const QSize size : eachWindowSize) {
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(sizeName.toStdString());
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        for (const bool dark : {false, true}) {
            useAppearance(dark);
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            SCOPED_TRACE(appearance.toStdString());
            OverviewCards* overview = showOverview(*window);
            ASSERT_TRUE(overview);

            // The Overview's Sync card: a wait, its caption whole, in no red.
            SummaryCard* card = overview->summaryCards().at(syncCard);
            EXPECT_EQ(card->value(), "Waiting");
            EXPECT_EQ(card->caption(), "Another computer or program is writing");
            EXPECT_EQ(card->captionLabel()->shownText(), card->caption()) << "the caption is cut";
            EXPECT_FALSE(looksRed(card->color())) << card->color().name().toStdString();
            EXPECT_EQ(redPixels(card), 0);
            expectEveryLabelShowsItsText(card);

            // The footer's dot: the blue of a sync under way, not the red of a failure.
            FooterMenuButton* button = nullptr;
            for (FooterMenuButton* candidate : window->findChildren<FooterMenuButton*>())
                if (candidate->isVisible()) button = candidate;
            ASSERT_TRUE(button);
            EXPECT_EQ(button->dotColor(), SidebarFooter::dotColor(SidebarFooterTexts::SyncDot::blue));
            EXPECT_EQ(redPixels(button), 0);
            overview->ensureWidgetVisible(card);
            render(window.get(), QStringLiteral("sync-wait-main-%1-%2").arg(sizeName, appearance));

            // The menu card: why it waits, whole, in the secondary colour.
            MainMenuCard* menu = openMenuCard(*window);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->syncProblem(), nullptr);
            ASSERT_TRUE(menu->syncWait());
            EXPECT_EQ(menu->syncWait()->text(), text);
            EXPECT_EQ(menu->syncWait()->palette().color(QPalette::WindowText), Theme::secondary());
            EXPECT_EQ(menu->headerLine()->text(), QStringLiteral("Personal \u00B7 Sync waiting"));
            expectEveryLabelShowsItsText(menu);
            render(MenuPanelController::shared().panel(),
                   QStringLiteral("sync-wait-menu-%1-%2").arg(sizeName, appearance));
            ASSERT_TRUE(closeMenuCard());
        }
        useAppearance(false);
    }

    // The writer goes on: the next sync, at its usual trigger, gets through.
    ASSERT_EQ(writer.resumeAndWait(), 0);
    rig.pump(SyncCoordinator::periodicInterval);
    settle();
    EXPECT_EQ(rig.sync->status(), Status::idle());
}

}  // namespace
}  // namespace drovane::test
