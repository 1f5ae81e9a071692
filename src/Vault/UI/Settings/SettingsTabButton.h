#pragma once
// One item of the settings window's tab bar: the page's glyph (16 points) above its label, tinted with the text
// colour, on a soft rounded highlight while it is the selected tab. Checkable; the bar keeps exactly one checked.
// Main thread only.

#include <QAbstractButton>

#include "UI/Icons/Codicon.h"

namespace drovane {

class SettingsTabButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int glyphSize = 16;

    SettingsTabButton(const QString& label, Codicon icon, QWidget* parent = nullptr);

    Codicon icon() const { return icon_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Codicon icon_;
};

}  // namespace drovane
