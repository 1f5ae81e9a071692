#include "App/MainWindow.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "App/ShellLog.h"
#include "Main/ActionFailures.h"
#include "Main/MainWindowFrame.h"
#include "Platform/ScreenCapturePolicy.h"
#include "Session/VaultSession.h"
#include "UI/Main/ActionFailureBar.h"
#include "Update/UpdateManager.h"

namespace drovane {

MainWindow::MainWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                       QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      parts_(parts),
      perform_(std::move(perform)),
      commands_(new AppCommands(this, environment.session, perform_)),
      state_(new MainWindowState(environment.settings, this)),
      stage_(new QWidget(this)),
      layout_(new QVBoxLayout(stage_)) {
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(AppMenu::productName());
    setMinimumSize(minimumSize);
    resize(defaultSize);
    // Where the person left it last time, on a screen that is there now. Set before the window is mapped, the place
    // is the program's own, which the window manager keeps.
    if (const std::optional<MainWindowFrame::Kept> kept = MainWindowFrame::stored(environment_.settings)) {
        std::vector<QRect> screens;  // the primary first
        for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
        setGeometry(MainWindowFrame::onScreens(*kept, screens, minimumSize));
        // Maximised once more, over the place it had: un-maximising returns there.
        if (kept->maximized) setWindowState(windowState() | Qt::WindowMaximized);
    }
    layout_->setContentsMargins(0, 0, 0, 0);
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(stage_);
    // Made before the window follows the session, so that a lock clears what the bar said before the lock screen
    // reads the session's error.
    failureBar_ = new ActionFailureBar(ActionFailures::of(environment_.session), this);
    connect(&environment_.session, &VaultSession::stateChanged, this, &MainWindow::follow);
    follow();
    ScreenCapturePolicy::excludeFromCapture(this);
}

void MainWindow::follow() {
    const bool unlocked = environment_.session.state() == VaultSession::State::unlocked;
    if (!unlocked) {
        state_->setSelectedItem(std::nullopt);
        state_->forgetEditedTexts();
    }
    if (unlocked && (showsLockScreen_ || !content_)) {
        replaceContent(
            parts_.workspace(environment_, *state_, [this](AppMenu::Action action) { perform_(action, this); }), false);
        qCInfo(shellLog) << "main window: workspace";
    } else if (!unlocked && !showsLockScreen_) {
        replaceContent(parts_.lockScreen(environment_), true);
        qCInfo(shellLog) << "main window: lock screen,"
                         << (environment_.session.state() == VaultSession::State::noVault ? "create" : "unlock");
    }
}

void MainWindow::replaceContent(QWidget* content, bool lockScreen) {
    QWidget* previous = std::exchange(content_, content);
    showsLockScreen_ = lockScreen;
    layout_->addWidget(content_);
    content_->show();
    if (previous) {
        // Hidden at once, after the new content shows: the keyboard leaves it now (for the new content, whose focus
        // landing takes it from there) instead of staying on a dead field until the deferred deletion runs.
        layout_->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    failureBar_->raise();
    if (isVisible() && lockScreen) content_->setFocus();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    // A maximised window stays so (its state outlives the hiding) and keeps the place it returns to.
    placement_ = isMaximized() ? normalGeometry() : geometry();
    pendingFrame_.cancel();
    keepFrame();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    keepFrameSoon();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keepFrameSoon();
}

void MainWindow::keepFrameSoon() {
    if (!isVisible()) return;
    // A drag moves the window many times a second: the settings are written once it rests.
    pendingFrame_ = environment_.scheduler.callAfter(0.5, [this] {
        if (isVisible() && !isMinimized()) keepFrame();
    });
}

void MainWindow::keepFrame() {
    const bool whole = isMaximized() || isFullScreen();
    const QRect content = whole ? normalGeometry() : geometry();
    const QRect outside = frameGeometry();
    // Filling the screen, the window wears no frame of its normal size: the one kept from before stays.
    const std::optional<MainWindowFrame::Kept> before =
        whole ? MainWindowFrame::stored(environment_.settings) : std::nullopt;
    const QMargins decoration = whole
                                    ? (before ? before->decoration : QMargins())
                                    : QMargins(content.left() - outside.left(), content.top() - outside.top(),
                                               outside.right() - content.right(), outside.bottom() - content.bottom());
    try {
        MainWindowFrame::store(environment_.settings, {content, decoration, isMaximized() && !isFullScreen()});
    } catch (const std::exception& error) {
        qCWarning(shellLog) << "main window frame not kept:" << error.what();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // Shown again after it was closed: where it was, as large as it was. Set before the window is mapped, the place
    // is the program's own, which the window manager keeps instead of placing the window afresh.
    if (!event->spontaneous() && placement_) setGeometry(*std::exchange(placement_, std::nullopt));
    QWidget::showEvent(event);
    qCInfo(shellLog) << "main window shown";
    if (!shownBefore_) {
        shownBefore_ = true;
        if (parts_.welcome) parts_.welcome(this, stage_, environment_);
    }
    environment_.updates.start();
}

}  // namespace drovane
