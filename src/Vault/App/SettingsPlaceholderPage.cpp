/*
 * Fills a settings page with a PlaceholderView naming its tab, and builds a full set of page
 * factories that each make such a page.
 */
#include "App/SettingsPlaceholderPage.h"

#include "App/PlaceholderView.h"

namespace drovane {

SettingsPlaceholderPage::SettingsPlaceholderPage(SettingsTab tab, QWidget* parent) : SettingsPage(height, parent) {
    const QString name = SettingsTabs::label(tab);
    addSection(new PlaceholderView(Codicon::settingsGear, name,
                                   QStringLiteral("The %1 settings are not part of this build yet.").arg(name)));
}

SettingsView::Pages SettingsPlaceholderPage::pages() {
    // make captures the tab by value, so each factory builds a fresh, unparented page for its own
    // tab whenever called.
    auto make = [](SettingsTab tab) { return [tab]() -> SettingsPage* { return new SettingsPlaceholderPage(tab); }; };
    return {.general = make(SettingsTab::general),
            .security = make(SettingsTab::security),
            .sync = make(SettingsTab::sync),
            .browsers = make(SettingsTab::browsers),
            .vault = make(SettingsTab::vault)};
}

}  // namespace drovane
