#pragma once
// One item of the settings window's tab bar: the page's glyph (16 points) above its label, tinted with the text
// colour, on a soft rounded highlight while it is the selected tab. Checkable; the bar keeps exactly one checked.
//
// The bar is one keyboard stop, as a tab bar is: only the selected tab takes Tab focus, and there Left and Right
// (Home, End) select the neighbouring tab and move the focus with it, wrapping round. A focused tab shows the focus
// ring. Assistive technology sees a page tab, selected while checked, in a page-tab list (SettingsTabBar). Main
// thread only.

#include <QAbstractButton>

#include "UI/Icons/Codicon.h"

namespace drovane {

// The row the tab buttons stand in; a page-tab list to assistive technology.
class SettingsTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsTabBar(QWidget* parent = nullptr);
};

class SettingsTabButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int glyphSize = 16;
    // The chosen tab's fill (translucent, over the canvas) and the colour of its glyph and label: the accent as text
    // that reads on that fill.
    static QColor checkedFill();
    static QColor checkedInk();

    SettingsTabButton(const QString& label, Codicon icon, QWidget* parent = nullptr);

    Codicon icon() const { return icon_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    Codicon icon_;
};

}  // namespace drovane
