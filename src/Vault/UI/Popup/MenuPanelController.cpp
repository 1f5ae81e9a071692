/*
 * Opens each popup by first dismissing the current one, then building its content (a menu list in
 * a scroll area, a text card, or a caller's widget), sizing it and handing it to present, which
 * places it with PopupPlacement and shows a MenuPanel. Every close path ends in dismiss through
 * the weak callbacks made by dismisser: the list's onDone, the card's close callback and the
 * panel's onDismiss. dismiss clears panel_ before hiding, so the hide's own report finds nothing,
 * and takes dismissHandler_ out before running it, so the handler runs once.
 */
#include "UI/Popup/MenuPanelController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

#include "Platform/ScreenCapturePolicy.h"
#include "UI/Popup/InfoCard.h"
#include "UI/Popup/MenuList.h"

namespace drovane {
namespace {

// A null anchor, or one not shown, has no place on screen to open at.
bool onScreen(const QWidget* anchor) { return anchor && anchor->isVisible(); }

// The anchor's rectangle in global screen coordinates, as PopupPlacement takes it.
QRectF anchorRect(const QWidget* anchor) { return QRectF(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size())); }

}  // namespace

MenuPanelController& MenuPanelController::shared() {
    static MenuPanelController* instance = new MenuPanelController();
    return *instance;
}

MenuPanelController::~MenuPanelController() {
    if (panel_) {
        // Cleared so the panel's loss cannot call back into a controller that is being destroyed.
        panel_->onDismiss = nullptr;
        delete panel_.data();
    }
}

std::function<void()> MenuPanelController::dismisser() {
    // The callback holds the controller through a QPointer, so it does nothing once the controller
    // is gone.
    QPointer<MenuPanelController> self(this);
    return [self] {
        if (self) self->dismiss();
    };
}

void MenuPanelController::dismiss() {
    if (!panel_) return;
    MenuPanel* panel = panel_;
    // Cleared first: hiding the panel reports its loss again, which then finds nothing to do.
    panel_ = nullptr;
    panel->hide();
    // Deferred deletion: dismiss may be running inside the panel's own handlers or a callback of
    // its content.
    panel->deleteLater();
    // Taken out before the call, so a handler that opens another card and sets a new
    // dismissHandler_ is not then wiped.
    const std::function<void()> handler = std::move(dismissHandler_);
    dismissHandler_ = nullptr;
    if (handler) handler();
}

void MenuPanelController::show(std::vector<MenuItem> items, QWidget* anchor, double minWidth, bool alignTrailing) {
    dismiss();
    if (!onScreen(anchor) || items.empty()) return;
    // The check column is reserved only when at least one item is checked.
    const bool showsChecks = std::any_of(items.begin(), items.end(), [](const MenuItem& item) { return item.checked; });
    auto* list = new MenuList(std::move(items), showsChecks, minWidth, dismisser());
    const QSize natural = list->sizeHint();
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);  // the list takes the keys
    scroller->setWidget(list);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setAttribute(Qt::WA_TranslucentBackground);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list->setAutoFillBackground(false);
    // The scroll bar of a long list lies over the rows' trailing space (overlay scrollers), so it adds no width.
    const double width = std::max<double>(natural.width(), minWidth);
    // A list whose natural height is 500 gets 380 and scrolls inside the scroll area.
    const double height = std::min<double>(natural.height(), maxMenuHeight);
    // With alignTrailing, a 200-wide menu under a 120-wide anchor gets xOffset -80, so both right
    // edges line up.
    const double xOffset = alignTrailing ? anchor->width() - width : 0;
    present(scroller, QSizeF(width, height), anchor, xOffset, Placement::below);
    // Focus is given after present has shown the panel.
    list->setFocus(Qt::PopupFocusReason);
}

void MenuPanelController::showText(const QString& text, QWidget* anchor, double width) {
    dismiss();
    if (!onScreen(anchor)) return;
    auto* card = new InfoCard(text, width, dismisser());
    present(card, QSizeF(card->sizeHint()), anchor, textXOffset, Placement::below);
}

void MenuPanelController::showContent(QWidget* anchor, Placement placement, std::function<void()> onDismiss,
                                      const std::function<QWidget*(std::function<void()> close)>& content) {
    dismiss();
    if (!onScreen(anchor)) return;
    QWidget* view = content(dismisser());
    // Stored only after the anchor check passed, so with no window onDismiss is dropped unrun.
    dismissHandler_ = std::move(onDismiss);
    view->adjustSize();
    // The size is never below the content's minimum size hint.
    present(view, QSizeF(view->sizeHint().expandedTo(view->minimumSizeHint())), anchor, 0, placement);
}

void MenuPanelController::present(QWidget* content, const QSizeF& size, QWidget* anchor, double xOffset,
                                  Placement placement) {
    const QRectF anchorOnScreen = anchorRect(anchor);
    std::optional<QRectF> visible;
    // Without any screen, visible stays empty and PopupPlacement keeps its first position
    // unclamped.
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) visible = QRectF(screen->availableGeometry());
    const QPointF origin = PopupPlacement::position(size, anchorOnScreen, xOffset, placement, visible);

    auto* panel = new MenuPanel(content, anchor->window());
    panel->placeCard(QRect(origin.toPoint(), size.toSize()));
    panel->onDismiss = dismisser();
    ScreenCapturePolicy::apply(panel);
    // Recorded before show, so anything that dismisses during showing finds this panel.
    panel_ = panel;
    panel->show();
    panel->activateWindow();
}

}  // namespace drovane
