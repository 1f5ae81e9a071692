#pragma once
// The frame of every settings page: the page's sections stacked as a grouped form, 560 wide and as high as the page
// says, the sections from its top. A page computes its height from its own state and sets it again whenever that
// state changes; the settings window follows `pageHeightChanged` and takes the page's size. Main thread only.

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
    int pageHeight() const { return height_; }
    void setPageHeight(int height);

    // Drops what was typed or said on the page (passwords, secrets, messages) so that it lives only while the
    // page is shown: the settings window calls it when it closes and when the vault locks. Settings stay.
    virtual void forgetViewState() {}

  signals:
    void pageHeightChanged(int height);

  private:
    QVBoxLayout* sections_;
    int height_ = 0;
};

}  // namespace drovane
