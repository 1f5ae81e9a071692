#pragma once
// The settings window's content: a tab bar (General, Security, Sync, Browsers, Vault, each its glyph above its
// label) over the selected page. The view owns only the choice of the page, which lives in "settingsTab"
// (SettingsTabs): it opens on the stored page, a click stores the clicked one, and a write of the key from anywhere
// while the view exists switches the page. The view is always 560 wide and as high as the tab bar plus the selected
// page's shown height; while shown it follows a page that grows but keeps its height when the page shrinks (the page
// stays at the top), so nothing moves under the pointer of a person editing it. The window holding it takes that
// size.
//
// The pages come from factories, called once each at construction in the order of the tabs, so the pages of other
// parts of the program plug in without the view knowing them. Main thread only.

#include <QWidget>
#include <functional>
#include <map>

#include "Settings/SettingsTab.h"

namespace drovane {

class AppSettings;
class SettingsPage;
class SettingsTabButton;

class SettingsView : public QWidget {
    Q_OBJECT
  public:
    using MakePage = std::function<SettingsPage*()>;
    struct Pages {
        MakePage general;
        MakePage security;
        MakePage sync;
        MakePage browsers;
        MakePage vault;
    };

    // `settings` must outlive the view; every factory must be set.
    SettingsView(AppSettings& settings, const Pages& pages, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    SettingsPage* page(SettingsTab tab) const { return pages_.at(tab); }
    SettingsTabButton* tabButton(SettingsTab tab) const { return buttons_.at(tab); }
    QWidget* tabBar() const { return tabBar_; }

  signals:
    void tabChanged(SettingsTab tab);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class Fit { exactly, growOnly };
    void pick(SettingsTab tab);
    void showTab(SettingsTab tab);
    void fitPage(Fit fit);

    AppSettings& settings_;
    QWidget* tabBar_;
    std::map<SettingsTab, SettingsPage*> pages_;
    std::map<SettingsTab, SettingsTabButton*> buttons_;
    SettingsTab tab_;
};

}  // namespace drovane
