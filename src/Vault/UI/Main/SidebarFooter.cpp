/*
 * Builds the footer's three buttons in one box layout whose direction follows the orientation, and
 * keeps the menu button's dot and hint in step with SidebarFooterModel. The constructor connects
 * the model's changed signal to refresh and calls it once, and a palette change calls it again so
 * the dot follows the appearance. The settings button and the menu card's actions go through the
 * model. The divider is a plain child outside the layout, placed by hand on every resize.
 */
#include "UI/Main/SidebarFooter.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>

#include "QuickAccess/HotKey.h"
#include "Shell/AppMenu.h"
#include "UI/Buttons/IconButton.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/Main/FooterMenuButton.h"
#include "UI/Main/MainMenuCard.h"
#include "UI/Popup/MenuPanelController.h"
#include "UI/SideTip/SideTipController.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"
#include "UI/Update/UpdateIconButton.h"

namespace drovane {
SidebarFooterModel::Services SidebarFooter::services(const AppEnvironment& environment,
                                                     std::function<void(AppMenu::Action)> perform) {
    // The hot key label and the relative time are lambdas, so they are read each time the model
    // asks; relative text is measured against now() at that moment, not when the services were
    // made.
    return {.session = environment.session,
            .sync = environment.sync,
            .updates = environment.updates,
            .settings = environment.settings,
            .perform = std::move(perform),
            .hotKeyLabel = [] { return HotKey::shared().shortcut().label; },
            .relative = [](Timestamp at) { return ItemDates::relativeText(at, now()); }};
}

SidebarFooter::SidebarFooter(SidebarFooterModel::Services services, bool vertical, QWidget* parent)
    : QWidget(parent), vertical_(vertical), model_(new SidebarFooterModel(services, this)) {
    setObjectName(QStringLiteral("sidebarFooter"));
    SideTip::setSideTipsEnabled(this, vertical_);

    menuButton_ = new FooterMenuButton;
    menuButton_->setAccessibleName(AppMenu::productName() + QStringLiteral(" menu"));
    connect(menuButton_, &QAbstractButton::clicked, this, &SidebarFooter::openMenu);

    updateButton_ = new UpdateIconButton(services.updates);

    settingsButton_ = new IconButton(Codicon::settingsGear, QStringLiteral("Settings"), PillKind::ghost, 28);
    SideTip::setHint(settingsButton_, QStringLiteral("Settings"));
    // Passing no page leaves the choice of page to the model.
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] { model_->openSettingsTab(std::nullopt); });

    // The same children in both orientations; only the direction of the container differs.
    auto* layout = new QBoxLayout(vertical_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    layout->setSpacing(spacing);
    const Qt::Alignment across = vertical_ ? Qt::AlignHCenter : Qt::AlignVCenter;
    layout->addWidget(menuButton_, 0, across);
    // In the row the stretch pushes update and settings to the far end; the column adds none, so
    // the three controls keep together.
    if (!vertical_) layout->addStretch(1);
    layout->addWidget(updateButton_, 0, across);
    layout->addWidget(settingsButton_, 0, across);

    // The divider is not in the layout, so the buttons never make room for it; raise keeps it
    // painted above them at the top edge.
    divider_ = new Divider(this);
    divider_->raise();

    connect(model_, &SidebarFooterModel::changed, this, &SidebarFooter::refresh);
    refresh();
}

QColor SidebarFooter::dotColor(SidebarFooterTexts::SyncDot dot) {
    const bool dark = Theme::isDark();
    const QColor ring = Theme::canvas();
    // The platform's standard colours, each deepened (lightened when dark) as little as it needs to stand at 3:1 on
    // its ring under any palette: the faded grey of sync that is off, too, is a state to be seen.
    const auto onRing = [&](const QColor& colour) {
        // The colour is first painted over the ring, so a translucent colour such as the faded
        // grey is judged as it actually shows, then adjusted against that ring alone.
        return Theme::markAgainst(Theme::paintedOver(colour, ring), {ring});
    };
    switch (dot) {
        case SidebarFooterTexts::SyncDot::fadedGray:
            return onRing(Theme::withOpacity(dark ? QColor(152, 152, 157) : QColor(142, 142, 147), 0.6));
        case SidebarFooterTexts::SyncDot::green:
            return onRing(Theme::green());
        case SidebarFooterTexts::SyncDot::blue:
            return onRing(dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
        case SidebarFooterTexts::SyncDot::red:
            return onRing(Theme::red());
    }
    // Reached only for a value outside the four enumerators; a default QColor is invalid.
    return {};
}

void SidebarFooter::refresh() {
    menuButton_->setDotColor(dotColor(model_->syncDot()));
    SideTip::setHint(menuButton_, model_->syncHelp());
}

void SidebarFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The divider is one pixel tall at the top, eight in from each side: a 240 wide footer gives x
    // 8 and width 224, and anything 16 wide or less gives width 0 rather than a negative width.
    divider_->setGeometry(dividerInset, 0, std::max(0, width() - 2 * dividerInset), 1);
}

void SidebarFooter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dot's colours differ between the light and dark appearance.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void SidebarFooter::openMenu() {
    // The card gets a snapshot taken now, so texts that change while the card is open are not
    // shown until it opens again.
    const MainMenu::Content content = model_->cardContent();
    // The guarded pointer lets an action from a card that outlives the model be dropped instead of
    // calling into a deleted model.
    QPointer<SidebarFooterModel> model = model_;
    MenuPanelController::shared().showContent(menuButton_, vertical_ ? Placement::beside : Placement::above, {},
                                              [content, model](std::function<void()> close) {
                                                  return new MainMenuCard(
                                                      content,
                                                      [model](MainMenu::Action action) {
                                                          if (model) model->perform(action);
                                                      },
                                                      std::move(close));
                                              });
}

}  // namespace drovane
