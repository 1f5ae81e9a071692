#include "App/SettingsWindow.h"

#include <QEvent>
#include <QHideEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "Platform/ScreenCapturePolicy.h"
#include "Session/VaultSession.h"
#include "UI/Settings/SettingsPage.h"

namespace drovane {

SettingsWindow::SettingsWindow(const AppEnvironment& environment, const AppParts& parts, AppCommands::Perform perform,
                               QWidget* parent)
    : QWidget(parent),
      commands_(new AppCommands(this, environment.session, perform)),
      content_(parts.settings(environment, [this, perform](AppMenu::Action action) { perform(action, this); })),
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(AppMenu::productName() + QStringLiteral(" Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);  // the content keeps the size its page asks for
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control; the area follows the focus
    scroll_->setWidget(content_);
    layout->addWidget(scroll_);
    // The content's size follows the selected page; the window follows the content.
    content_->installEventFilter(this);
    fitContent();
    ScreenCapturePolicy::excludeFromCapture(this);
    connect(&environment.session, &VaultSession::stateChanged, this, [this, &session = environment.session] {
        if (session.state() != VaultSession::State::unlocked) forgetViewState();
    });
}

void SettingsWindow::forgetViewState() {
    for (SettingsPage* page : content_->findChildren<SettingsPage*>()) page->forgetViewState();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        fitContent();
        keepOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

QRect SettingsWindow::room() const {
    const QScreen* shownOn = screen();
    if (!shownOn) return {};
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    return shownOn->availableGeometry().marginsRemoved(frame);
}

bool SettingsWindow::fitContent() {
    const QSize wanted = content_->minimumSize() == content_->maximumSize() ? content_->minimumSize()
                                                                             : content_->sizeHint();
    const QRect free = room();
    const int height = free.isEmpty() ? wanted.height() : std::min(wanted.height(), free.height());
    const int scrollBar = height < wanted.height() ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    const QSize fitted(wanted.width() + scrollBar, height);
    if (fitted == size() && minimumSize() == maximumSize()) return false;
    setFixedSize(fitted);
    return true;
}

void SettingsWindow::showEvent(QShowEvent* event) {
    fitContent();
    if (!placed_) {
        // Before the window is mapped, so the window manager puts it there.
        placed_ = true;
        const QRect free = room();
        if (!free.isEmpty()) move(free.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides too, but only from the desktop's side; the page is still the person's.
    if (!event->spontaneous()) forgetViewState();
}

// The first move after mapping comes with the window manager's frame, which the room must leave out. A move the
// person makes changes no size, so the window goes where they put it.
void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible() && fitContent()) keepOnScreen();
}

void SettingsWindow::keepOnScreen() {
    if (!isVisible()) return;
    const QRect free = room();
    if (free.isEmpty()) return;
    const QRect shown = geometry();
    // Up (or left) as far as it must to end on the screen, but never past its top (or left) edge.
    const int x = std::max(free.left(), std::min(shown.left(), free.right() + 1 - shown.width()));
    const int y = std::max(free.top(), std::min(shown.top(), free.bottom() + 1 - shown.height()));
    if (x != shown.left() || y != shown.top()) move(x - (shown.left() - pos().x()), y - (shown.top() - pos().y()));
}

}  // namespace drovane
