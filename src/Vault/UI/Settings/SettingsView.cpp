#include "UI/Settings/SettingsView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "App/ShellLog.h"
#include "Session/AppSettings.h"
#include "UI/Settings/SettingsPage.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Theme/Divider.h"

namespace drovane {

namespace {

Codicon tabIcon(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return Codicon::settingsGear;
        case SettingsTab::security:
            return Codicon::shield;
        case SettingsTab::sync:
            return Codicon::sync;
        case SettingsTab::browsers:
            return Codicon::globe;
        case SettingsTab::vault:
            return Codicon::archive;
    }
    return Codicon::settingsGear;
}

const SettingsView::MakePage& factory(const SettingsView::Pages& pages, SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return pages.general;
        case SettingsTab::security:
            return pages.security;
        case SettingsTab::sync:
            return pages.sync;
        case SettingsTab::browsers:
            return pages.browsers;
        case SettingsTab::vault:
            return pages.vault;
    }
    return pages.general;
}

}  // namespace

SettingsView::SettingsView(AppSettings& settings, const Pages& pages, QWidget* parent)
    : QWidget(parent), settings_(settings), tab_(SettingsTabs::stored(settings)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabBar_ = new SettingsTabBar;
    auto* bar = new QHBoxLayout(tabBar_);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(2);
    bar->addStretch(1);
    auto* group = new QButtonGroup(this);
    for (SettingsTab tab : SettingsTabs::all) {
        auto* button = new SettingsTabButton(SettingsTabs::label(tab), tabIcon(tab));
        group->addButton(button);
        bar->addWidget(button);
        buttons_[tab] = button;
        connect(button, &SettingsTabButton::clicked, this, [this, tab] { pick(tab); });
    }
    bar->addStretch(1);
    tabBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(tabBar_);
    layout->addWidget(new Divider);

    // Every page sits in the one column; only the selected one is visible, so only it takes room.
    for (SettingsTab tab : SettingsTabs::all) {
        SettingsPage* page = factory(pages, tab)();
        page->setParent(this);
        page->hide();
        layout->addWidget(page, 0, Qt::AlignHCenter | Qt::AlignTop);
        pages_[tab] = page;
        connect(page, &SettingsPage::pageHeightChanged, this, [this, tab] {
            if (tab == tab_) fitPage(isVisible() ? Fit::growOnly : Fit::exactly);
        });
    }

    // Room the view keeps below a page that has shrunk while shown.
    layout->addStretch(1);

    connect(&settings_, &AppSettings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(AppSettings::settingsTabKey.data(), qsizetype(AppSettings::settingsTabKey.size())))
            showTab(SettingsTabs::stored(settings_));
    });
    showTab(tab_);
    pages_.at(tab_)->show();
    buttons_.at(tab_)->setChecked(true);
    fitPage(Fit::exactly);
}

void SettingsView::pick(SettingsTab tab) {
    try {
        SettingsTabs::store(settings_, tab);  // switches through the change signal
    } catch (const std::exception& error) {
        // The page still changes; only reopening on it is lost.
        qCWarning(shellLog) << "settings: could not store the tab:" << error.what();
    }
    showTab(tab);
}

void SettingsView::showTab(SettingsTab tab) {
    // The bar is one stop: a click on another tab while the bar has the keyboard moves the keyboard (and its ring)
    // with the selection, so Tab and the arrows go on from the page shown.
    const bool barHasKeyboard = tabBar_->isAncestorOf(QApplication::focusWidget());
    buttons_.at(tab)->setChecked(true);
    if (barHasKeyboard) buttons_.at(tab)->setFocus(Qt::TabFocusReason);
    if (tab == tab_) return;
    pages_.at(tab_)->hide();
    tab_ = tab;
    pages_.at(tab_)->show();
    fitPage(Fit::exactly);
    emit tabChanged(tab_);
}

void SettingsView::fitPage(Fit fit) {
    // While a page is shown the window only grows with it (when its content would not fit): shrinking would move
    // what lies below, Save among it, from under the pointer of the person editing the form. Another page, or the
    // window shown again, takes the page's own height.
    const int dividerHeight = 1;
    // Its rows may have changed while it was not shown; the sections measure them once their layouts have caught up.
    if (fit == Fit::exactly) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    pages_.at(tab_)->fitShownHeight();
    const int wanted = tabBar_->sizeHint().height() + dividerHeight + pages_.at(tab_)->shownHeight();
    const int height = fit == Fit::growOnly ? std::max(wanted, this->height()) : wanted;
    setFixedSize(SettingsPage::width, height);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) fitPage(Fit::exactly);
}

}  // namespace drovane
