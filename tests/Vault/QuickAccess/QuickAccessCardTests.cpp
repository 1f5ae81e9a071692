// The quick-access card as it lands on a real screen under openbox, over the main window: with a login selected its
// footer shows every hint whole, wrapped as whole hints and "Esc close" never alone on a line; and the card is opaque
// under a compositing manager (xcompmgr, started by the test), so nothing behind it shows through its rows and hints.
// Pictures of the screen with the card over the main window at its smallest and default sizes, light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/Compositor.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccessDoubles.h"
#include "QuickAccessItems.h"
#include "UI/QuickAccess/KeyHint.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane::test {
namespace {

class QuickAccessCard : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.unlock();
        login = addItems(*rig.session, {{.title = "GitHub",
                                         .username = "octo",
                                         .fields = {{"password", "pw-GitHub"}, {"totpSeed", "JBSWY3DPEHPK3PXP"}}},
                                        {.title = "Mail", .username = "ada@example.com", .age = 60}})
                    .front()
                    .id();
        quickAccess.workspace.frontmost = application("org.example.Editor.desktop", "Editor");
    }

    void TearDown() override {
        panel().hide();
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished();
        }
        useAppearance(false);
    }

    // Calls up the card with the login selected and waits until it has the keyboard.
    bool callUp() {
        quickAccess.controller.show();
        return waitUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return panel().isVisible() && panel().isActiveWindow() && focused && focused->window() == &panel() &&
                   quickAccess.model().selectedItem() && quickAccess.model().selectedItem()->id() == login;
        });
    }

    QImage screenWithCard(QPoint behind, const QColor& behindColour);

    bool startCompositor() {
        compositor.start(QStringLiteral("xcompmgr"), QStringList());
        return compositor.waitForStarted() && waitUntil([] { return Compositor::isActive(); }, 5000);
    }

    QuickAccessPanel& panel() { return quickAccess.panel(); }

    MainWindowRig rig;
    std::optional<UUID> login;
    QuickAccessRig quickAccess{rig.rig};
    QProcess compositor;
};

// With a login selected, with the typing hints and without them: every hint whole, inside the footer, none over
// another, and "Esc close" in company.
TEST_F(QuickAccessCard, WithALoginSelectedEveryHintShowsWhole) {
    for (bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "with typing hints" : "without typing hints");
        rig.rig.settings.setAutoTypeEnabled(typing);
        ASSERT_TRUE(callUp());
        QApplication::processEvents();
        const std::vector<KeyHint*> hints = panel().searchFace()->hints();
        QStringList labels;
        for (KeyHint* hint : hints) labels << hint->label();
        EXPECT_EQ(labels.join(", "), typing ? "copy password, copy username, copy one-time code, type into Editor, "
                                              "type username, close"
                                            : "copy password, copy username, copy one-time code, close");
        ASSERT_FALSE(hints.empty());
        for (KeyHint* hint : hints) {
            SCOPED_TRACE(hint->label().toStdString());
            EXPECT_TRUE(hint->isVisible());
            EXPECT_GE(hint->width(), hint->sizeHint().width()) << "cut short";
            EXPECT_TRUE(liesWithin(hint, panel().surface(), 16)) << "outside the footer's room";
            for (KeyHint* other : hints)
                if (other != hint)
                    EXPECT_FALSE(hint->geometry().intersects(other->geometry())) << other->label().toStdString();
        }
        const auto line = [](KeyHint* hint) { return hint->mapToGlobal(QPoint(0, hint->height() / 2)).y(); };
        KeyHint* close = hints.back();
        ASSERT_EQ(close->label(), "close");
        EXPECT_EQ(line(hints[hints.size() - 2]), line(close)) << "Esc close stands on a line of its own";
        // The footer's lines lie within the card.
        EXPECT_TRUE(liesWithin(panel().searchFace(), panel().surface()));
        render(&panel(), typing ? QStringLiteral("quick-access-login-typing-hints")
                                : QStringLiteral("quick-access-login-copying-hints"));
        panel().hide();
        ASSERT_TRUE(waitUntil([&] { return !panel().isVisible(); }));
    }
}

// The card's rows and footer, on the screen: from its results down to its foot, the corners left out.
QRect rowsAndFooter(QuickAccessPanel& panel) {
    const QRect card = panel.cardGeometry();
    const QuickAccessRow* first = panel.searchFace()->rows().front();
    const int top = first->mapToGlobal(QPoint(0, 0)).y();
    const int corner = int(QuickAccessPanel::radius);
    return QRect(QPoint(card.left() + corner, top), QPoint(card.right() - corner, card.bottom() - corner));
}

QImage grabScreen() {
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The screen with the card called up over whatever lies behind it, once the compositor has drawn both: the selected
// row in its colour, `behind` (a point outside the card) in `behindColour`, and two pictures in a row agreeing on the
// card's rows and footer; the card still has the keyboard then. A window manager still carrying out an earlier
// activation may take the keyboard, and the card with it: the card is called up again then. A null picture when that
// keeps happening.
QImage QuickAccessCard::screenWithCard(QPoint behind, const QColor& behindColour) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!callUp()) continue;
        const QRect area = rowsAndFooter(panel());
        const QuickAccessRow* selected = panel().searchFace()->rows().front();
        const QPoint inSelected = selected->mapToGlobal(QPoint(selected->width() / 2, 2));
        QImage previous;
        QImage now;
        const bool settled = waitUntil([&] {
            now = grabScreen();
            const bool drawn = now.pixel(inSelected) == QuickAccessRow::selectedFill(ItemType::login).rgb() &&
                               now.pixel(behind) == behindColour.rgb();
            const bool same = drawn && !previous.isNull() && now.copy(area) == previous.copy(area);
            previous = drawn ? now : QImage();
            return same || !panel().isVisible();
        });
        if (settled && panel().isVisible() && panel().isActiveWindow()) return now;
    }
    return {};
}

// The card over the main window and over a flat colour looks the same, pixel for pixel: nothing behind it shows
// through. Pictures of the card over the main window at the two sizes.
TEST_F(QuickAccessCard, OverAnotherWindowNothingShowsThroughTheCard) {
    ASSERT_TRUE(startCompositor());
    rig.rig.settings.setAutoTypeEnabled(false);
    auto window = rig.makeWindow();
    window->state().setDidShowWelcome(true);
    // A flat colour far from either appearance's, which does not take the keyboard from the card.
    const QColor magenta(255, 0, 255);
    QWidget backdrop(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    backdrop.setAttribute(Qt::WA_ShowWithoutActivating);
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    backdrop.setGeometry(screenArea);
    QPalette flat;
    flat.setColor(QPalette::Window, magenta);
    backdrop.setPalette(flat);
    backdrop.setAutoFillBackground(true);
    ASSERT_TRUE(pointAt(screenArea.bottomLeft() + QPoint(2, -2)));  // the pointer hovers no row

    for (bool dark : {false, true}) {
        useAppearance(dark);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (QSize size : {MainWindow::minimumSize, MainWindow::defaultSize}) {
            SCOPED_TRACE((appearance + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            ASSERT_TRUE(showForReal(window.get(), size));
            const QPoint ofWindow = window->geometry().bottomRight() - QPoint(40, 40);
            const QColor windowColour = window->grab().toImage().pixelColor(window->mapFromGlobal(ofWindow));
            const QImage overWindow = screenWithCard(ofWindow, windowColour);
            ASSERT_FALSE(overWindow.isNull()) << "the card did not stay up over the main window";
            const QRect area = rowsAndFooter(panel());
            const QRect shown = panel().cardGeometry().united(window->frameGeometry()).intersected(screenArea);
            QDir().mkpath(renderingsFolder());
            overWindow.copy(shown).save(renderingsFolder() +
                                        QStringLiteral("/quick-access-login-over-main-window-%1x%2-%3.png")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(appearance));
            panel().hide();
            ASSERT_TRUE(waitUntil([&] { return !panel().isVisible(); }));

            backdrop.show();
            backdrop.raise();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop, drovane::test::waitBoundMilliseconds));
            ASSERT_TRUE(waitUntil([&] { return backdrop.geometry().contains(area); }))
                << "the flat colour lies at " << backdrop.x() << "," << backdrop.y();
            const QPoint ofBackdrop = backdrop.geometry().topLeft() + QPoint(1, 1);
            const QImage overFlat = screenWithCard(ofBackdrop, magenta);
            ASSERT_FALSE(overFlat.isNull()) << "the card did not stay up over the flat colour";
            ASSERT_EQ(rowsAndFooter(panel()), area) << "the card stands where it stood";
            int differing = 0;
            QPoint firstDifference;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (overWindow.pixel(x, y) != overFlat.pixel(x, y) && differing++ == 0) firstDifference = {x, y};
            EXPECT_EQ(differing, 0) << "what lies behind shows through, first at " << firstDifference.x() << ","
                                    << firstDifference.y() << ": "
                                    << overWindow.pixelColor(firstDifference).name().toStdString()
                                    << " over the window, " << overFlat.pixelColor(firstDifference).name().toStdString()
                                    << " over magenta";
            panel().hide();
            ASSERT_TRUE(waitUntil([&] { return !panel().isVisible(); }));
            backdrop.hide();
            ASSERT_TRUE(waitUntil([&] { return grabScreen().pixel(ofWindow) == windowColour.rgb(); }))
                << "the flat colour stays on the screen";
        }
    }
}

// A typing that failed brings the card back over the main window at its smallest size with the reason whole, on lines
// of its own inside the card: the reason sits in the middle of the sentence, where a cut would take it. Pictures light
// and dark.
TEST_F(QuickAccessCard, ATypingFailureShowsItsReasonWhole) {
    const QString reason = QStringLiteral(
        "Typing failed: the application did not show that it had read the keys typed so far, so typing stopped before "
        "the end of the value. Clear the field before trying again.");
    rig.rig.settings.setAutoTypeEnabled(true);
    rig.rig.typer.failure = reason.toStdString();
    auto window = rig.makeWindow();
    window->state().setDidShowWelcome(true);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::minimumSize));
        rig.pump();  // the window's own animations end
        ASSERT_TRUE(callUp());
        ASSERT_TRUE(pressKeys({QStringLiteral("shift+Return")}));
        rig.rig.background.runAll();
        ASSERT_TRUE(waitUntil([&] { return panel().isVisible() && quickAccess.model().typeError() == reason; }));
        WrappingLabel* message = panel().searchFace()->message();
        // Every line of it inside the card, once the card has taken the height the message needs.
        EXPECT_TRUE(waitUntil([&] {
            return message->isVisible() && message->height() >= message->heightForWidth(message->width()) &&
                   liesWithin(message, panel().surface(), 16);
        }));
        EXPECT_EQ(message->text(), reason);
        EXPECT_EQ(message->shownText(), reason) << "cut short";
        EXPECT_GE(message->height(), 2 * message->fontMetrics().height()) << "on one line";
        QImage screen;
        EXPECT_TRUE(waitUntil([&, previous = QImage()]() mutable {
            screen = grabScreen();
            const bool same = screen == previous;
            previous = screen;
            return same;
        })) << "the screen does not hold still";
        const QRect shown = panel().frameGeometry().united(window->frameGeometry());
        QDir().mkpath(renderingsFolder());
        screen.copy(shown.intersected(QGuiApplication::primaryScreen()->geometry()))
            .save(renderingsFolder() + QStringLiteral("/quick-access-typing-failed-over-main-window-%1x%2-%3.png")
                                           .arg(MainWindow::minimumSize.width())
                                           .arg(MainWindow::minimumSize.height())
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        panel().hide();
        ASSERT_TRUE(waitUntil([&] { return !panel().isVisible(); }));
    }
}

}  // namespace
}  // namespace drovane::test
