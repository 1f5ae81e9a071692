/*
 * Lays out the band as one row: room left for the window buttons, the menu toggle, a gap, a
 * stretch, then the New menu and the lock button. The search field sits outside the row;
 * placeSearch sets its geometry on every resize, and the drag area fills the band beneath all
 * controls. showMenuToggle keeps the toggle's icon, help and enabled state in line with
 * MainWindowState, and reruns whenever the menu's expansion or the window's width changes.
 * toggleMenu flips the expansion, and each show decides whether the band's lock shortcut may stay
 * active.
 */
#include "UI/Main/TitleBand.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

#include "Main/MainWindowState.h"
#include "Main/TitleBandRules.h"
#include "Session/VaultSession.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/MenuButton.h"
#include "UI/Glass/WindowDragArea.h"
#include "UI/Main/SearchField.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr int sidePadding = 12;
constexpr int leastGap = 16;

const QKeySequence searchKeys(Qt::CTRL | Qt::Key_F);
const QKeySequence lockKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
const QKeySequence menuKeys(Qt::META | Qt::CTRL | Qt::Key_S);

}  // namespace

QString TitleBand::searchShortcutLabel() { return searchKeys.toString(QKeySequence::NativeText); }
QString TitleBand::lockShortcutLabel() { return lockKeys.toString(QKeySequence::NativeText); }
QString TitleBand::menuShortcutLabel() { return menuKeys.toString(QKeySequence::NativeText); }

TitleBand::TitleBand(VaultSession& session, MainWindowState& state, QWidget* parent)
    : QWidget(parent), session_(session), state_(state) {
    setFixedHeight(height);
    // With the constants here this comes to 24 + 72 + 24 + 16 + 28 + 30 + 80 = 274 points.
    setMinimumWidth(2 * sidePadding + windowButtonsRoom + 3 * 8 + leastGap + 28 + 30 + 80);
    // Made first and sized only in resizeEvent, where it is lowered beneath the controls.
    drag_ = new WindowDragArea(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(8);
    row->addSpacing(windowButtonsRoom);
    menuToggle_ = new IconButton(Codicon::layoutSidebarLeft, {}, PillKind::ghost, 28, this);
    row->addWidget(menuToggle_);
    row->addSpacing(leastGap);
    // The stretch takes all free width, pushing New and the lock button to the right edge.
    row->addStretch(1);
    newButton_ = new MenuButton(
        QStringLiteral("New"), Codicon::add, PillKind::primary, false, true, [this] { return newMenuItems(); }, this);
    newButton_->setToolTip(QStringLiteral("New item"));
    row->addWidget(newButton_);
    lockButton_ =
        new IconButton(Codicon::lock, TitleBandRules::lockHelp(lockShortcutLabel()), PillKind::secondary, 30, this);
    row->addWidget(lockButton_);

    // A child of the band but not in the row, so the row's spacing never moves it.
    search_ = new SearchField(state, searchShortcutLabel(), this);
    // Tab follows the band from left to right.
    QWidget::setTabOrder(menuToggle_, search_->edit());
    QWidget::setTabOrder(search_->edit(), newButton_);
    QWidget::setTabOrder(newButton_, lockButton_);

    // WindowShortcut makes each key active anywhere in the band's window, not only when the band
    // has focus.
    searchShortcut_ = new QShortcut(
        searchKeys, this, [this] { search_->focusSearch(); }, Qt::WindowShortcut);
    lockShortcut_ = new QShortcut(
        lockKeys, this, [this] { session_.lock(); }, Qt::WindowShortcut);
    menuShortcut_ = new QShortcut(
        menuKeys, this, [this] { toggleMenu(); }, Qt::WindowShortcut);

    connect(menuToggle_, &IconButton::clicked, this, &TitleBand::toggleMenu);
    connect(lockButton_, &IconButton::clicked, &session_, &VaultSession::lock);
    connect(&state_, &MainWindowState::menuExpandedChanged, this, &TitleBand::showMenuToggle);
    connect(&state_, &MainWindowState::windowWidthChanged, this, &TitleBand::showMenuToggle);
    // Run once here so the toggle's look matches the state before either signal fires.
    showMenuToggle();
}

// MenuButton calls this each time the menu opens, so the list is rebuilt every time. An entry with
// a kind gets that kind's tile glyph and sets creatingType; the entry without one gets a folder
// and raises newCategoryRequested.
std::vector<MenuItem> TitleBand::newMenuItems() {
    std::vector<MenuItem> items;
    for (const TitleBandRules::NewEntry& entry : TitleBandRules::newEntries()) {
        MenuItem item;
        item.title = entry.title;
        if (entry.type) {
            item.icon = Theme::tileGlyph(*entry.type);
            // The kind is copied into the action, so the entry does not depend on the rules' list
            // once it is built.
            item.action = [this, type = *entry.type] { state_.setCreatingType(type); };
        } else {
            item.icon = Codicon::folder;
            item.action = [this] { session_.setNewCategoryRequested(true); };
        }
        items.push_back(std::move(item));
    }
    return items;
}

void TitleBand::showMenuToggle() {
    const auto look = TitleBandRules::menuToggle(TitleBandRules::canExpand(state_.windowWidth()), state_.menuExpanded(),
                                                 menuShortcutLabel());
    menuToggle_->setIcon(look.showsOpenSidebar ? Codicon::layoutSidebarLeft : Codicon::layoutSidebarLeftOff);
    menuToggle_->setHelp(look.help);
    menuToggle_->setEnabled(look.enabled);
}

void TitleBand::toggleMenu() {
    // The shortcut calls this directly, so this check is what keeps it idle while the button is
    // disabled (a window too narrow to expand).
    if (!menuToggle_->isEnabled()) return;
    try {
        state_.setMenuExpanded(!state_.menuExpanded());
    } catch (const std::exception& error) {
        // A throwing setter is caught here and its message becomes the session's last error,
        // rather than escaping the slot.
        session_.setLastError(QString::fromUtf8(error.what()));
    }
}

void TitleBand::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The program's windows carry the application's Lock command on the same keys; two shortcuts on one key in
    // one window would be ambiguous and neither would fire, so the band's own stands back there.
    bool windowHasLock = false;
    // Every action in the window is checked on each show. Actions limited to WidgetShortcut fire
    // only while their own widget has focus, so they do not clash with the band's window-wide
    // shortcut.
    for (const QAction* action : window()->findChildren<QAction*>())
        if (action->shortcuts().contains(lockKeys) && action->shortcutContext() != Qt::WidgetShortcut)
            windowHasLock = true;
    lockShortcut_->setEnabled(!windowHasLock);
}

void TitleBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The drag area covers the whole band, and lowering it keeps it under the controls so they
    // still get clicks.
    drag_->setGeometry(rect());
    drag_->lower();
    placeSearch();
}

void TitleBand::placeSearch() {
    // Centred over the whole band, and never over the controls on either side.
    const int left = menuToggle_->geometry().right() + 1 + leastGap;
    const int right = newButton_->geometry().left() - leastGap;
    // Twice the smaller distance from the centre to either limit keeps the field centred. Example:
    // width 800, left 140, right 600 gives min(260, 200) × 2 = 400, so x = 200 and the field ends
    // exactly at 600. A negative room clamps to 0.
    const int room = 2 * std::min(width() / 2 - left, right - width() / 2);
    const int searchWidth = std::clamp(room, 0, int(SearchField::widest));
    search_->setGeometry((width() - searchWidth) / 2, (height - SearchField::height) / 2, searchWidth,
                         SearchField::height);
    // Raised so the drag area made earlier never covers it.
    search_->raise();
}

}  // namespace drovane
