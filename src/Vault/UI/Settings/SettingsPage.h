#pragma once
// The frame of every settings page: the page's sections stacked as a grouped form, 560 wide, the sections from its
// top. A page computes its height from its own state and sets it again whenever that state changes. A page that
// fits its sections (fitToSections) is shown as high as that, or as its sections need when they need less, so no
// empty canvas stays below them; the others are shown at their own height. The settings window follows
// `pageHeightChanged` and takes the page's shown size. Main thread only.

#include <QWidget>

class QVBoxLayout;

namespace drovane {

class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 560;
    static constexpr int margin = 20;   // around the sections
    static constexpr int spacing = 18;  // between sections

    explicit SettingsPage(int height, QWidget* parent = nullptr);

    // Appends a section (or any other widget) below the ones added before.
    void addSection(QWidget* section);
    // The height the page computes from its state.
    int pageHeight() const { return height_; }
    void setPageHeight(int height);
    // The height the page is shown at: pageHeight(), or less when it fits its sections and they (with the margins)
    // need less.
    int shownHeight() const { return shown_; }
    // From now on the page is shown only as high as its sections need (never more than pageHeight()). For pages
    // whose rows are all laid out before they are first shown, so the window knows its size before it is mapped.
    void fitToSections();
    // Measures the sections again and takes the height they need (a page's own rows added, shown or hidden post
    // a layout request, which does this by itself).
    void fitShownHeight();

    // Drops what was typed or said on the page (passwords, secrets, messages) so that it lives only while the
    // page is shown: the settings window calls it when it closes and when the vault locks. Settings stay.
    virtual void forgetViewState() {}

  signals:
    // The shown height changed.
    void pageHeightChanged(int height);

  protected:
    bool event(QEvent* event) override;

  private:
    int neededHeight() const;

    QVBoxLayout* sections_;
    int height_ = 0;
    int shown_ = 0;
    bool fitsSections_ = false;
};

}  // namespace drovane
