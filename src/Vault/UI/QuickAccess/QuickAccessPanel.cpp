#include "UI/QuickAccess/QuickAccessPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/Compositor.h"
#include "Platform/ScreenCapturePolicy.h"
#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessModel.h"
#include "UI/Glass/GlassSurface.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Theme/BorderOverlay.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr SoftShadow panelShadow{0.25, 18, {0, 8}};

}  // namespace

QuickAccessPanel::QuickAccessPanel(QuickAccessModel& model, QuickAccessController& controller)
    : FloatingCard(Qt::Tool | Qt::WindowStaysOnTopHint, radius, panelShadow), model_(model), controller_(controller) {
    setWindowTitle(QStringLiteral("Quick Access"));
    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QuickAccessSearchFace(model_);
    locked_ = new QuickAccessLockedFace(model_);
    layout->addWidget(search_);
    layout->addWidget(locked_);
    surface()->setFixedWidth(cardWidth);
    new BorderOverlay(surface(), radius, 1, &Theme::hairline);
    ScreenCapturePolicy::excludeFromCapture(this);

    // Focus moves in steps the panel must sit out: the hot key's own keyboard grab and its release, and a window
    // manager still carrying out an earlier activation, each take the keyboard away for a moment and give it back.
    // Only a window that keeps it hides the panel.
    keyboardLost_ = new QTimer(this);
    keyboardLost_->setSingleShot(true);
    keyboardLost_->setInterval(keyboardLossMilliseconds);
    connect(keyboardLost_, &QTimer::timeout, this, [this] {
        if (isVisible() && !isActiveWindow()) hide();  // another window took the keyboard
    });

    connect(&model_, &QuickAccessModel::changed, this, &QuickAccessPanel::refresh);
    connect(&model_, &QuickAccessModel::focusRequested, this, &QuickAccessPanel::takeFocus);
    // After the model's own reset (connected first), so the card is placed at the size it shows.
    connect(&controller_, &QuickAccessController::didShow, this, &QuickAccessPanel::placeAtStandardPosition);
    refresh();
}

QColor QuickAccessPanel::surfaceFill() {
    // Opaque, as the main window's cards are: without a material's blur behind it, a see-through card lets the
    // window under the panel show through its rows and hints.
    QColor colour = GlassSurface::materialColor();
    colour.setAlpha(255);
    return colour;
}

QRect QuickAccessPanel::standardPlacement(const QRect& available, const QSize& size) {
    const double centreX = available.x() + available.width() * 0.5;
    const double centreY = available.y() + available.height() * (1 - 0.62);
    return {int(std::lround(centreX - size.width() * 0.5)), int(std::lround(centreY - size.height() * 0.5)),
            size.width(), size.height()};
}

int QuickAccessPanel::contentHeight() {
    // A face's nested layouts learn of its changed rows and hints only when their posted layout requests arrive:
    // measured before that, the card would keep the height of what it showed before and stretch its parts over it.
    // Each part's remembered height at a width (the hints' lines) is dropped with it.
    for (QLayout* nested : surface()->findChildren<QLayout*>()) nested->invalidate();
    for (QWidget* part : surface()->findChildren<QWidget*>())
        if (part->layout()) part->updateGeometry();
    layout()->activate();
    // The hints wrap, so the search face is as tall as its lines are at the card's width.
    QWidget* card = surface();
    return card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
}

void QuickAccessPanel::placeAtStandardPosition() {
    const int height = contentHeight();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    placeCard(standardPlacement(screen->availableGeometry(), QSize(cardWidth, height)));
}

void QuickAccessPanel::present() {
    setComposited(Compositor::isActive());
    // A window shown before carries the user time of its last input, older than the window the user has worked in
    // since, so a window manager that prevents focus stealing would refuse it the keyboard: show a fresh one.
    if (!isVisible() && testAttribute(Qt::WA_WState_Created)) destroy();
    placeAtStandardPosition();
    show();
    raise();
    activateWindow();
}

void QuickAccessPanel::dismiss() { hide(); }

bool QuickAccessPanel::isPresented() const { return isVisible(); }

void QuickAccessPanel::refresh() {
    const bool searching = model_.showsSearch();
    search_->setVisible(searching);
    locked_->setVisible(!searching);
    search_->refresh();
    locked_->refresh();  // also while hidden: it empties its field when the model wipes the password
    const QWidget* keyboardPlace = focusTarget();
    const bool faceChanged = keyboardPlace != shownFocusTarget_;
    shownFocusTarget_ = keyboardPlace;
    if (!isVisible()) return;
    // Unlocked, locked, or a vault made while shown: the other face's field (or button) takes the keyboard.
    if (faceChanged) takeFocus();
    // The card keeps its top edge while its content grows or shrinks.
    const QRect card = cardGeometry();
    placeCard(QRect(card.topLeft(), QSize(cardWidth, contentHeight())));
}

QWidget* QuickAccessPanel::focusTarget() const {
    return model_.showsSearch() ? search_->field() : locked_->focusTarget();
}

void QuickAccessPanel::takeFocus() {
    activateWindow();
    focusTarget()->setFocus(Qt::OtherFocusReason);
}

void QuickAccessPanel::changeEvent(QEvent* event) {
    FloatingCard::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        wasActive_ = true;
        keyboardLost_->stop();
    } else if (wasActive_ && isVisible()) {
        keyboardLost_->start();
    }
}

void QuickAccessPanel::hideEvent(QHideEvent* event) {
    FloatingCard::hideEvent(event);
    wasActive_ = false;
    keyboardLost_->stop();
    controller_.panelDidHide();
}

void QuickAccessPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
        return;
    }
    FloatingCard::keyPressEvent(event);
}

}  // namespace drovane
