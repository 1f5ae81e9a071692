#pragma once
// A settings page standing where a page of another part of the program will be: a PlaceholderView with the page's
// glyph and name, saying that the page is not in this build. pages() fills every page of the settings window with
// one; the program replaces those it has.

#include "UI/Settings/SettingsPage.h"
#include "UI/Settings/SettingsView.h"

namespace drovane {

class SettingsPlaceholderPage : public SettingsPage {
    Q_OBJECT
  public:
    static constexpr int height = 300;

    explicit SettingsPlaceholderPage(SettingsTab tab, QWidget* parent = nullptr);

    static SettingsView::Pages pages();
};

}  // namespace drovane
