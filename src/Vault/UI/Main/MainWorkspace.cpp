/*
 * Builds the unlocked workspace from the given view factories, wires up the detail pane, split
 * handle, editor sheets and focus landing, and lays out the columns by hand. Width always flows
 * through the window state: resizeEvent writes the measured width, and the state's width, menu and
 * list signals call relayout. relayout takes its target widths from Responsive. When the menu's
 * expanded flag flips on screen, it starts a 60 Hz tick that moves the widths from where they are
 * shown along LayoutSpring; otherwise it places them at once. place positions the parts left to
 * right, and paintEvent draws the backdrop and the cards' shadows.
 */
#include "UI/Main/MainWorkspace.h"

#include <QAbstractItemView>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <vector>

#include "Main/ItemListContents.h"
#include "Main/LayoutSpring.h"
#include "Main/MainWindowState.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"
#include "UI/ItemEditor/DesktopLinkableApps.h"
#include "UI/Main/Block.h"
#include "UI/Main/DetailPane.h"
#include "UI/Main/FocusLanding.h"
#include "UI/Main/MenuColumn.h"
#include "UI/Main/SplitHandle.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MainWorkspace::MainWorkspace(const AppEnvironment& environment, MainWindowState& state, Desktop desktop, Views views,
                             QWidget* parent)
    : QWidget(parent), environment_(environment), state_(state) {
    setObjectName(QStringLiteral("workspace"));
    // The list contents are made before any view, so a factory can already reach them through
    // Context's workspace.listContents().
    listContents_ = new ItemListContents(environment_.session, state_, this);
    titleBand_ = make(views.titleBand);
    rail_ = make(views.workspaceRail);
    menu_ = make(views.menuColumn);
    QWidget* list = make(views.itemList);
    listBlock_ = new Block(list, this);

    ItemPageServices page{.session = environment_.session,
                          .clipboard = environment_.clipboard,
                          .settings = environment_.settings,
                          .scheduler = environment_.scheduler,
                          .applications = desktop.entries,
                          .openAddress = desktop.openAddress,
                          .sync = &environment_.sync};
    // The Overview page's factory is deferred; DetailPane calls it when the page is first shown.
    auto makeOverview = [this, overview = views.overview] { return make(overview); };
    detail_ = new DetailPane(state_, *listContents_, std::move(page), std::move(makeOverview));
    detailBlock_ = new Block(detail_, this);

    // The handle reads the width and range live from responsive(). setWidth stores the dragged
    // value in the state, and listWidthChanged then calls relayout.
    handle_ = new SplitHandle({.width = [this] { return responsive().listWidth(); },
                               .setWidth = [this](double width) { state_.setListWidth(width); },
                               .range = [this]() -> SplitDrag::Range {
                                   return {Responsive::minimumListWidth, responsive().largestListWidth()};
                               }},
                              this);

    auto linkable = std::make_shared<DesktopLinkableApps>(desktop.applications, desktop.entries);
    // Without its own image reader, QR images are read on the general executor.
    Executor& imageReader = environment_.imageReader ? *environment_.imageReader : environment_.executor;
    // Both lambdas share ownership of `linkable`, which keeps it alive as long as the sheets hold
    // them.
    sheets_ = new ItemSheets(state_, environment_.session, &environment_.sync, imageReader,
                             {.running = [linkable] { return linkable->apps(); },
                              .icon = [linkable](const std::string& id) { return linkable->icon(id); }},
                             this);

    // The keyboard that falls (a sheet closed after its opener went, the lock screen gone) lands on the list.
    new FocusLanding(this, [list]() -> QWidget* {
        // Focus lands on the list's item view when it has one, else on the list widget itself.
        QWidget* rows = list->findChild<QAbstractItemView*>();
        return rows ? rows : list;
    });

    connect(&state_, &MainWindowState::windowWidthChanged, this, &MainWorkspace::relayout);
    connect(&state_, &MainWindowState::menuExpandedChanged, this, &MainWorkspace::relayout);
    connect(&state_, &MainWindowState::listWidthChanged, this, &MainWorkspace::relayout);
    setMinimumSize(720, 480);
}

QWidget* MainWorkspace::make(const Factory& factory) {
    QWidget* view = factory({environment_, state_, *this});
    // The factory's view may come back without a parent; it is parented here so the workspace owns
    // it.
    view->setParent(this);
    return view;
}

Responsive MainWorkspace::responsive() const { return Responsive::of(state_); }

void MainWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The measured width feeds the rules; an unchanged width still needs the new height.
    state_.setWindowWidth(width());
    relayout();
}

void MainWorkspace::relayout() {
    const Responsive rules = responsive();
    target_ = {rules.menuWidth(), rules.listWidth()};
    // Only a workspace on screen animates: the sizes it goes through before it shows are not seen.
    const bool menuChanged = isVisible() && laidOutExpanded_ && *laidOutExpanded_ != rules.menuExpanded();
    laidOutExpanded_ = rules.menuExpanded();
    if (menuChanged) {
        from_ = shown_;
        animationStart_ = environment_.scheduler.now();
        // Starting again during a spring restarts it from the widths shown right now, and the new
        // call replaces the previous tick.
        animationTicks_ = environment_.scheduler.callEvery(1.0 / 60, [this] { stepAnimation(); });
    }
    if (animationStart_)
        stepAnimation();  // a change during the spring moves its target; the spring goes on from where it is
    else
        place(target_);
    emit layoutChanged();
}

void MainWorkspace::stepAnimation() {
    const double progress = LayoutSpring::progress(environment_.scheduler.now() - *animationStart_);
    // The spring ends only when progress reaches exactly 1; the final place then puts the exact
    // target widths rather than interpolated ones.
    if (progress == 1) {
        animationStart_.reset();
        animationTicks_ = {};
        place(target_);
        return;
    }
    // For example, going from a collapsed menu of 56 to 232 at progress 0.5 gives 56 + 176 × 0.5 =
    // 144.
    place({from_.menu + (target_.menu - from_.menu) * progress, from_.list + (target_.list - from_.list) * progress});
}

void MainWorkspace::place(Columns columns) {
    shown_ = columns;
    const int rowTop = titleBandHeight;
    // This is clamped at 0 for a window shorter than the band plus the bottom padding.
    const int rowHeight = std::max(0, height() - rowTop - edgePadding);
    const int menu = int(std::lround(columns.menu));
    const int list = int(std::lround(columns.list));
    titleBand_->setGeometry(0, 0, width(), titleBandHeight);
    int x = 0;
    // The rail runs to the bottom edge; unlike the cards, it has no edge padding.
    rail_->setGeometry(x, rowTop, int(Responsive::railWidth), height() - rowTop);
    x += int(Responsive::railWidth);
    // The column may fix its own width at its resting value; here the layout decides, spring included.
    menu_->setMinimumWidth(0);
    menu_->setMaximumWidth(QWIDGETSIZE_MAX);
    menu_->setGeometry(x, rowTop, menu, rowHeight);
    x += menu + columnSpacing;
    listBlock_->setGeometry(x, rowTop, list, rowHeight);
    x += list;
    handle_->placeOverGap(x, rowTop, rowHeight);
    x += SplitHandle::gapWidth;
    // The pane never shrinks below minimumDetailWidth, even if it then runs past the right edge.
    // At 720 wide, with a 56 menu and a 240 list, x is 60 + 56 + 8 + 240 + 8 = 372, which leaves
    // exactly 720 − 8 − 372 = 340.
    detailBlock_->setGeometry(x, rowTop, std::max(int(Responsive::minimumDetailWidth), width() - edgePadding - x),
                              rowHeight);
    // This repaints the workspace so the shadows follow the cards to their new places.
    update();
}

void MainWorkspace::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), Block::backdrop());
    struct Shadowed {
        QRect area;
        double radius;
        SoftShadow shadow;
        bool opaque;  // the shadow cannot show through it
    };
    std::vector<Shadowed> cards{{listBlock_->geometry(), Block::cornerRadius, Block::shadow, true},
                                {detailBlock_->geometry(), Block::cornerRadius, Block::shadow, true}};
    // Only a MenuColumn gets a shadow, and it is marked not opaque, so its shadow is painted
    // whenever the repaint reaches near it.
    if (qobject_cast<const MenuColumn*>(menu_))
        cards.push_back({menu_->geometry(), MenuColumn::cornerRadius, MenuColumn::shadow, false});
    for (const Shadowed& card : cards) {
        // reach is how far beyond a card its shadow can spread; a repaint rectangle outside that
        // band skips the card.
        const int reach = card.shadow.margin() + 2 * int(card.shadow.radius);
        if (!event->rect().intersects(card.area.adjusted(-reach, -reach, reach, reach))) continue;
        // A repaint that stays inside an opaque card (a caret, a row) cannot show its shadow.
        if (card.opaque && Theme::clearOfOutline(event->rect(), QRectF(card.area), card.radius, 0)) continue;
        card.shadow.paint(painter, Theme::continuousRoundedRect(QRectF(card.area), card.radius));
    }
}

}  // namespace drovane
