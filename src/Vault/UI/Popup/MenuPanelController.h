#pragma once
// The one mechanism behind every transient popup: popup menus, text bubbles and cards built by callers. The shared
// instance shows at most one popup at a time; opening one dismisses the one that is open. A popup closes when the
// user clicks elsewhere, on Escape, or when its content asks to (a chosen row, a click on a bubble, the close
// callback of a card), and a card's onDismiss runs exactly once whichever way it goes. Callbacks handed to popups
// hold the controller weakly and do nothing once it is gone. Main thread only.
//
// An anchor "has no window" when it is absent or not shown on screen: nothing opens then.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "UI/Popup/MenuItem.h"
#include "UI/Popup/MenuPanel.h"
#include "UI/Popup/PopupPlacement.h"

class QWidget;

namespace drovane {

class MenuPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr double maxMenuHeight = 380;
    static constexpr double textXOffset = -12;

    // The one instance, never freed.
    static MenuPanelController& shared();

    MenuPanelController() = default;
    // Releases the panel without running the dismissal handler.
    ~MenuPanelController() override;

    // A popup menu of `items` below the anchor, left edges aligned (right edges with alignTrailing), at least
    // minWidth wide and at most 380 high (longer lists scroll). Nothing opens for an empty list.
    void show(std::vector<MenuItem> items, QWidget* anchor, double minWidth, bool alignTrailing);
    // A text bubble `width` wide below the anchor, starting 12 points left of it; a click on it closes it.
    void showText(const QString& text, QWidget* anchor, double width);
    // A card built by `content`, which receives the close callback; onDismiss runs once when the card goes away.
    // When the anchor has no window the builder is not called and onDismiss is dropped unrun.
    void showContent(QWidget* anchor, Placement placement, std::function<void()> onDismiss,
                     const std::function<QWidget*(std::function<void()> close)>& content);

    // The panel on screen, or null.
    MenuPanel* panel() const { return panel_; }

private:
    void dismiss();
    std::function<void()> dismisser();
    void present(QWidget* content, const QSizeF& size, QWidget* anchor, double xOffset, Placement placement);

    QPointer<MenuPanel> panel_;
    std::function<void()> dismissHandler_;
};

}  // namespace drovane
