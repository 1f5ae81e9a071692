// The update status button: the model of each state, what it draws, when it shows, and what a click starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <memory>

#include "AppTest.h"
#include "Platform/ReducedMotion.h"
#include "ReleaseFixtures.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Theme.h"
#include "UI/Update/UpdateIconButton.h"
#include "Update/DownloadProgressRelay.h"
#include "UpdateRig.h"

namespace drovane {
namespace {

using Kind = UpdateState::Kind;
using Model = UpdateIconButton::Model;
using test::UpdateRig;

// An offer with only its version set; `version` must parse.
UpdateOffer offerOf(const char* version) {
    UpdateOffer offer;
    offer.version = *AppVersion::parse(version);
    return offer;
}

TEST(UpdateIconButtonModel, EachStateGivesItsGlyphRingAndHint) {
    const UpdateOffer offer = offerOf("2.1.0");
    // The model fields, in order, are icon, progress, clickable, isFailure and text.
    const struct {
        const char* what;
        UpdateState state;
        std::optional<Model> model;
    } cases[] = {
        {"idle", UpdateState::idle(), std::nullopt},
        {"checking", UpdateState::checking(), std::nullopt},
        {"available", UpdateState::available(offer),
         Model{Codicon::arrowDown, std::nullopt, true, false, "Update available: download Drovane 2.1.0"}},
        {"downloading at 0", UpdateState::downloading(offer, 0),
         Model{{}, 0.0, false, false, "Downloading Drovane 2.1.0: 0%"}},
        {"downloading at 0.02", UpdateState::downloading(offer, 0.02),
         Model{{}, 0.02, false, false, "Downloading Drovane 2.1.0: 2%"}},
        {"downloading at 0.999", UpdateState::downloading(offer, 0.999),
         Model{{}, 0.999, false, false, "Downloading Drovane 2.1.0: 99%"}},
        {"downloading at 1", UpdateState::downloading(offer, 1),
         Model{{}, 1.0, false, false, "Downloading Drovane 2.1.0: 100%"}},
        {"ready", UpdateState::ready(offer, "/cache/Updates/Drovane-2.1.0.tar.xz"),
         Model{Codicon::debugRestart, std::nullopt, true, false, "Restart to install Drovane 2.1.0"}},
        {"installing", UpdateState::installing(), Model{{}, 0.5, false, false, "Installing the update"}},
        {"failed", UpdateState::failed(QStringLiteral("The update is not the expected version of Drovane.")),
         Model{Codicon::warning, std::nullopt, true, true,
               "Update failed: The update is not the expected version of Drovane. Click to try again."}},
        {"failed without a message", UpdateState::failed({}),
         Model{Codicon::warning, std::nullopt, true, true, "Update failed:  Click to try again."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Model> model = Model::of(c.state);
        ASSERT_EQ(model.has_value(), c.model.has_value());
        // A state without a model has no fields to compare.
        if (!model) continue;
        EXPECT_EQ(model->text, c.model->text);
        EXPECT_EQ(model->progress, c.model->progress);
        EXPECT_EQ(model->clickable, c.model->clickable);
        EXPECT_EQ(model->clickable, !model->progress) << "clickable exactly without a ring";
        EXPECT_EQ(model->isFailure, c.model->isFailure);
        // States with a ring were given an empty icon, so the icon is compared only where no ring
        // is drawn.
        if (!model->progress) {
            EXPECT_EQ(model->icon, c.model->icon);
        }
    }
}

// A rig whose manager stands in the state `kind`, reached the way the program reaches it.
std::unique_ptr<UpdateRig> rigIn(Kind kind, double progress = 0) {
    auto rig = std::make_unique<UpdateRig>();
    auto& server = rig->server;
    if (kind == Kind::installing) {
        // Runs from an install folder the updater may replace, so installing waits for the staging work, which
        // the hand-run executor holds back.
        const auto installed = rig->dir / "Applications" / "Drovane";
        test::writeFolder(installed, test::installFolderEntries("1.0", "#!/bin/sh\n"));
        // Only the installing state needs an install folder and an instance lock; every other
        // state uses the rig's own manager.
        rig->makeManager("1.0", server.publicKey(), InstallLayout(installed), rig->dir / "instance.lock");
    }
    // Idle is reached by doing nothing: no release is made or offered.
    if (kind == Kind::idle) return rig;
    const auto offered = server.makeRelease("2.1");
    auto served = offered;
    // The offer stays the signed release, but the server hands out a copy with byte 10 flipped, so
    // the download fails its signature check.
    if (kind == Kind::failed) served.archive[10] ^= 1;
    server.serveArchive(served);
    rig->offer(offered);
    if (kind == Kind::available) return rig;
    // The download is queued but not run, so the states below start from downloading.
    rig->manager->download();
    if (kind == Kind::downloading) {
        // The progress is reported as a count out of 1000: 0.4 becomes 400 of 1000, and the event
        // pass delivers it to the manager.
        auto relay = std::make_shared<DownloadProgressRelay>(rig->manager.get());
        relay->report(static_cast<int64_t>(progress * 1000), 1000);
        QApplication::processEvents();
        // The queued download never runs, so the manager stays downloading at the reported
        // progress.
        return rig;
    }
    // Running the queued work finishes the download: ready for the good archive, failed for the
    // changed one.
    rig->runBackground();
    if (kind == Kind::installing) rig->manager->installAndRelaunch();
    return rig;
}

// White here means every channel above 235, which allows for antialiasing.
bool isWhite(const QColor& color) { return color.red() > 235 && color.green() > 235 && color.blue() > 235; }

// Near means every channel within 11 of the other colour.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

TEST(UpdateIconButton, DrawsEachStateOnItsDisc) {
    // Reduced motion is reported for this test and the lookup is cleared again at its end.
    ReducedMotion::setLookup([] { return true; });
    struct Shown {
        const char* name;
        Kind kind;
        double progress;
    };
    const Shown shown[] = {{"available", Kind::available, 0},
                           {"downloading at 0", Kind::downloading, 0},
                           {"downloading at 0.4", Kind::downloading, 0.4},
                           {"ready", Kind::ready, 0},
                           {"installing", Kind::installing, 0},
                           {"failed", Kind::failed, 0}};
    // The rigs are kept for the whole test, because each button is drawn from its rig's manager.
    std::vector<std::unique_ptr<UpdateRig>> rigs;
    for (const Shown& s : shown) {
        rigs.push_back(rigIn(s.kind, s.progress));
        ASSERT_TRUE(rigs.back()->manager->state().is(s.kind)) << s.name;
    }
    std::vector<UpdateIconButton*> buttons;
    // The first function builds the sheet and may run once per appearance, which is why it clears
    // the buttons first; the second checks each rendering.
    test::renderBothAppearances(
        QStringLiteral("update-button"),
        [&] {
            buttons.clear();
            auto* sheet = new QWidget;
            auto* grid = new QGridLayout(sheet);
            grid->setHorizontalSpacing(12);
            for (size_t i = 0; i < rigs.size(); ++i) {
                auto* button = new UpdateIconButton(*rigs[i]->manager);
                buttons.push_back(button);
                grid->addWidget(button, static_cast<int>(i), 0);
                // Every state shown here has a model, so its text is read without a check.
                auto* hint = new QLabel(button->model()->text);
                hint->setFont(Theme::caption());
                grid->addWidget(hint, static_cast<int>(i), 1);
            }
            return sheet;
        },
        [&](QWidget* sheet, const QImage& picture, const QRect& area, bool) {
            test::expectEveryLabelShowsItsText(sheet);
            for (size_t i = 0; i < buttons.size(); ++i) {
                SCOPED_TRACE(shown[i].name);
                const UpdateIconButton* button = buttons[i];
                // Every state draws on a 28 by 28 button.
                EXPECT_EQ(button->size(), QSize(28, 28));
                // The button's own square is cut from the rendered picture, offset by where the
                // sheet lies in it.
                const QImage image =
                    picture.copy(QRect(button->mapTo(sheet, QPoint(0, 0)) + area.topLeft(), button->size()));
                // The disc between its edge and the ring.
                const QColor disc = image.pixelColor(3, 14);
                // A failure draws on the red fill; every other state draws on the accent colour.
                EXPECT_TRUE(near(disc, button->model()->isFailure ? Theme::redFill() : Theme::accentColor()))
                    << disc.name().toStdString();
                // With the centre at (14, 14), (14, 4) lies under twelve o'clock, (22, 14) under
                // three and (5, 14) under nine.
                if (const auto progress = button->model()->progress) {
                    // The arc starts at twelve o'clock and runs clockwise; at 0 it is still a short mark.
                    EXPECT_TRUE(isWhite(image.pixelColor(14, 4)));
                    // Three o'clock is covered from a quarter onwards, so 0.4 reaches it and 0
                    // does not.
                    EXPECT_EQ(isWhite(image.pixelColor(22, 14)), *progress >= 0.25) << "three o'clock";
                    EXPECT_FALSE(isWhite(image.pixelColor(5, 14))) << "nine o'clock is track";
                    // The unfilled track is the disc colour mixed 30% towards white.
                    EXPECT_TRUE(near(image.pixelColor(5, 14), Theme::mix(disc, Qt::white, 0.3)));
                } else {
                    // White on the red disc stands out least, by about 2.8:1 where the thin glyph is densest.
                    EXPECT_GE(test::strongestContrast(image, QRect(8, 8, 12, 12), disc), 2.5) << "the glyph";
                }
            }
        });
    ReducedMotion::setLookup({});
}

TEST(UpdateIconButton, TakesNoRoomWhileNothingIsOfferedAndComesAndGoesWithAnOffer) {
    ReducedMotion::setLookup([] { return false; });  // the desktop animates
    auto rig = rigIn(Kind::idle);
    QWidget footer;
    auto* row = new QHBoxLayout(&footer);
    // With no margins a hidden button leaves its neighbour at x 0.
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new UpdateIconButton(*rig->manager);
    auto* neighbour = new QLabel(QStringLiteral("Sync"));
    row->addWidget(button);
    row->addWidget(neighbour);
    row->addStretch();
    footer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&footer, drovane::test::waitBoundMilliseconds));
    // Idle has no model, so the button is hidden and takes no room in the row.
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(neighbour->x(), 0) << "the neighbour closes up";

    // Offering makes the button visible at once, while its presence still grows towards 1.
    rig->offer(rig->server.makeRelease("2.1"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_LT(button->presence(), 1) << "it scales and fades in";
    EXPECT_TRUE(test::waitUntil([&] { return button->presence() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return neighbour->x() > button->width(); }));

    // A check that finds nothing newer takes the offer away: checking, then idle.
    rig->server.serveFeed(rig->server.makeRelease("0.9"));
    rig->manager->check(true);
    // Right after the check starts the button is still visible; checking has no model, so it then
    // fades out before the check is run.
    EXPECT_TRUE(button->isVisible()) << "still going";
    EXPECT_TRUE(test::waitUntil([&] { return !button->isVisible(); }));
    // Running the check finds only 0.9, older than the running 1.0, and the manager goes back to
    // idle.
    rig->runBackground();
    ASSERT_EQ(rig->manager->state(), UpdateState::idle());
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return neighbour->x() == 0; }));
    ReducedMotion::setLookup({});
}

TEST(UpdateIconButton, AClickActsOnTheStateOfThatMoment) {
    ReducedMotion::setLookup([] { return true; });
    // Every click lands on the centre of the 28 by 28 button.
    const auto click = [](UpdateIconButton& button) { QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(14, 14)); };
    {
        SCOPED_TRACE("available: downloads");
        auto rig = rigIn(Kind::available);
        UpdateIconButton button(*rig->manager);
        button.show();
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
        click(button);
        // The click only asks for the download, which takes effect once events are processed.
        EXPECT_TRUE(rig->manager->state().is(Kind::available)) << "the click returns at once";
        QApplication::processEvents();
        EXPECT_TRUE(rig->manager->state().is(Kind::downloading));
        // While downloading the button is disabled and shows the arrow cursor, yet keeps its hint
        // as tooltip and accessible name.
        EXPECT_FALSE(button.isEnabled());
        EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(button.toolTip(), QStringLiteral("Downloading Drovane 2.1: 0%")) << "the hint stays";
        EXPECT_EQ(button.accessibleName(), button.toolTip());
        click(button);
        QApplication::processEvents();
        // The second click lands on the disabled button, so only the first download is queued.
        EXPECT_EQ(rig->background.waiting(), 1u) << "no second download";
    }
    {
        SCOPED_TRACE("ready: installs");
        auto rig = rigIn(Kind::ready);
        UpdateIconButton button(*rig->manager);
        button.show();
        click(button);
        QApplication::processEvents();
        // From a build tree, installing hands the archive to the user.
        EXPECT_EQ(rig->reveal.revealed, std::vector{rig->manager->state().file()});
        EXPECT_EQ(rig->manager->message(), QString::fromUtf8(UpdateManager::manualInstallText));
    }
    {
        SCOPED_TRACE("failed: downloads again, asking the server first");
        auto rig = rigIn(Kind::failed);
        UpdateIconButton button(*rig->manager);
        button.show();
        EXPECT_TRUE(button.model()->isFailure);
        // The server now hands out the unchanged archive, so the retry can succeed.
        rig->server.serveArchive(rig->server.makeRelease("2.1"));
        click(button);
        QApplication::processEvents();
        // A retry after a failure first checks the feed again rather than downloading at once.
        EXPECT_TRUE(rig->manager->state().is(Kind::checking));
        rig->runBackground();
        EXPECT_TRUE(rig->manager->state().is(Kind::ready));
    }
    ReducedMotion::setLookup({});
}

TEST(UpdateIconButton, ShowsItsHintAsASideTipAlsoWhileItCannotBeClicked) {
    // At 0.4 the download is queued but never run, so the button stays disabled throughout.
    auto rig = rigIn(Kind::downloading, 0.4);
    QWidget footer;
    auto* row = new QHBoxLayout(&footer);
    auto* button = new UpdateIconButton(*rig->manager);
    row->addWidget(button);
    SideTip::setSideTipsEnabled(&footer, true);
    footer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&footer, drovane::test::waitBoundMilliseconds));
    ASSERT_FALSE(button->isEnabled());
    QTest::mouseMove(button, QPoint(14, 14));
    // The tip is shown although the button under the pointer is disabled.
    EXPECT_TRUE(test::waitUntil([] { return SideTipController::shared().isVisible(); }));
    EXPECT_EQ(SideTipController::shared().shownText(), QStringLiteral("Downloading Drovane 2.1: 40%"));
    // Leaving hides the shared tip controller, so later tests do not find it shown.
    SideTipController::shared().leave();
}

}  // namespace
}  // namespace drovane
