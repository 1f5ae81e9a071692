/*
 * Keeps a tray icon and its menu in step with the menu inputs: each refresh asks for fresh inputs,
 * rebuilds the entries and redraws the icon only when the lock state shown changes. The menu
 * refreshes just before it shows, whether opened by right or left click.
 */
#include "App/TrayMenu.h"

#include <QPainter>

#include "Model/ItemType.h"
#include "UI/Icons/IconFont.h"
#include "UI/Theme/Theme.h"

namespace drovane {

TrayMenu::TrayMenu(std::function<AppMenu::Inputs()> inputs, AppCommands::Perform perform, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), perform_(std::move(perform)) {
    icon_.setToolTip(AppMenu::productName());
    icon_.setContextMenu(&menu_);
    connect(&menu_, &QMenu::aboutToShow, this, &TrayMenu::refresh);
    // A left click opens the same menu, as the macOS menu-bar item does.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
    // Run once here so the icon and the menu exist before the first opening.
    refresh();
}

void TrayMenu::show() { icon_.show(); }

void TrayMenu::refresh() {
    const AppMenu::Inputs inputs = inputs_();
    // Clearing removes the previous actions with their connections, so entries never pile up
    // across refreshes.
    menu_.clear();
    for (const AppMenu::Entry& entry : AppMenu::trayMenu(inputs)) {
        if (entry.isSeparator()) {
            menu_.addSeparator();
            continue;
        }
        // Each entry's action reaches perform with a null window, since the tray has none of its
        // own.
        QAction* action = menu_.addAction(entry.text);
        action->setEnabled(entry.enabled);
        // Queued: an action may hide or rebuild this menu while it is still delivering the click.
        connect(
            action, &QAction::triggered, this, [this, which = entry.action] { perform_(which, nullptr); },
            Qt::QueuedConnection);
    }
    const bool unlocked = inputs.state == VaultSession::State::unlocked;
    // iconSet_ forces the first call to draw even though showsUnlocked_ starts false; afterwards
    // the icon is replaced only when the state flips.
    if (!iconSet_ || unlocked != showsUnlocked_) {
        icon_.setIcon(stateIcon(unlocked));
        showsUnlocked_ = unlocked;
        iconSet_ = true;
    }
}

QIcon TrayMenu::stateIcon(bool unlocked) {
    QIcon icon;
    // One pixmap per usual tray size, so the desktop can pick a drawn size rather than scaling
    // one.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF square(0, 0, size, size);
        Theme::paintTile(painter, square, Theme::accent(ItemType::login));
        // The glyph's font is 0.62 of the tile, for example 19.84 on a 32-pixel tile.
        IconFont::drawCentred(painter, IconFont::font(size * 0.62),
                              Codicons::character(unlocked ? Codicon::unlock : Codicon::lock), square, Qt::white);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace drovane
