#include "UI/Welcome/WelcomePresenter.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "Platform/ReducedMotion.h"
#include "Session/AppSettings.h"
#include "Session/Scheduler.h"
#include "Session/VaultSession.h"
#include "UI/Theme/ScaledPicture.h"
#include "UI/Theme/Theme.h"
#include "UI/Welcome/WelcomeSplash.h"

namespace drovane {

WelcomePresenter::WelcomePresenter(QWidget* window, AppSettings& settings, Scheduler& scheduler, QObject* parent)
    : QObject(parent), window_(window), settings_(settings), scheduler_(scheduler) {
    window_->installEventFilter(this);
}

WelcomePresenter::~WelcomePresenter() {
    if (window_) window_->removeEventFilter(this);
    delete splash_;
    delete picture_;
}

void WelcomePresenter::setScaledContent(QWidget* content) {
    delete picture_;
    content_ = content;
    setUIScale(uiScale_);
}

ScaledPicture* WelcomePresenter::scaledPicture() const { return picture_; }

void WelcomePresenter::follow(VaultSession& session) {
    if (session.state() == VaultSession::State::noVault && !settings_.boolean(didShowWelcomeKey, false)) start();
    auto serve = [this, &session] {
        if (!session.welcomeRequested()) return;
        session.setWelcomeRequested(false);
        start();
    };
    connect(&session, &VaultSession::welcomeRequestedChanged, this, serve);
    // A request raised while no window followed (the settings' "Play" before the main window was first shown) is
    // served now: left set, every later request would write true over true and never be seen.
    serve();
}

void WelcomePresenter::start() {
    if (splash_ || awaitingMotionSetting_) return;
    // Whether the person turned animations off decides whether anything plays; the desktop's answer may come a
    // moment after the window shows, and the welcome waits for it rather than guess.
    if (!ReducedMotion::isKnown()) {
        awaitingMotionSetting_ = true;
        ReducedMotion::whenKnown(this, [this] {
            if (std::exchange(awaitingMotionSetting_, false)) start();
        });
        return;
    }
    if (ReducedMotion::isEnabled()) {
        rememberShown();
        return;
    }
    splash_ = new WelcomeSplash(
        scheduler_, scheduler_.now(ClockKind::continuous), [this] { finish(); }, window_);
    connect(splash_, &WelcomeSplash::frameRequested, this,
            [this](double elapsed) { setUIScale(contentScale(elapsed)); });
    splash_->setGeometry(window_->rect());
    splash_->show();
    setUIScale(startScale);
    stackOverContent();
    emit playing();
}

void WelcomePresenter::finish() {
    awaitingMotionSetting_ = false;
    if (splash_) {
        // Before it hides, which would pass the keyboard on along the Tab chain.
        if (window_->focusWidget() == splash_) giveKeyboardToContent();
        // Called from inside the splash: it goes once it has returned.
        splash_->hide();
        splash_->deleteLater();
        splash_ = nullptr;
    }
    setUIScale(1);
    rememberShown();
}

double WelcomePresenter::contentScale(double elapsed) {
    const double progress = std::clamp((elapsed - scaleDelay) / scaleDuration, 0.0, 1.0);
    return startScale + (1 - startScale) * Theme::easeOut().valueForProgress(progress);
}

void WelcomePresenter::setUIScale(double scale) {
    const bool changed = scale != uiScale_;
    uiScale_ = scale;
    if (scale == 1 || !content_) {
        delete picture_;
    } else {
        if (!picture_) {
            picture_ = new ScaledPicture(content_, window_);
            picture_->show();
            stackOverContent();
        }
        picture_->setScale(scale);
    }
    if (changed) emit uiScaleChanged(scale);
}

void WelcomePresenter::giveKeyboardToContent() {
    // Also while the window is not active yet (a welcome that ran out before the window manager activated the window
    // at the first start): focus set now is the window's focus widget then.
    if (!content_) return;
    QWidget* target = content_->focusWidget();
    if (!target || !target->isVisible() || !target->isEnabled()) {
        // Nothing focused there yet: the screen shown in the content area chooses (the lock screen its first field).
        const QList<QWidget*> screens = content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        const auto shown = std::find_if(screens.begin(), screens.end(), [](QWidget* w) { return w->isVisible(); });
        target = shown != screens.end() ? *shown : content_.data();
    }
    target->setFocus(Qt::OtherFocusReason);
}

void WelcomePresenter::rememberShown() {
    try {
        settings_.set(didShowWelcomeKey, true);
    } catch (const std::exception&) {
        // The user defaults cannot be written: the welcome plays again at the next start, nothing worse.
    }
}

void WelcomePresenter::stackOverContent() {
    if (picture_) picture_->raise();
    if (splash_) splash_->raise();
}

bool WelcomePresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Resize && splash_) splash_->setGeometry(window_->rect());
        // A child added while the welcome plays goes under the picture and the splash.
        if (event->type() == QEvent::ChildAdded) stackOverContent();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace drovane
