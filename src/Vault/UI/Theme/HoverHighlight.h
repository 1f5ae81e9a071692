#pragma once
// A faint rounded background (Theme::hover, continuous corners of `radius`) under any widget while the pointer is
// over it, faded ease-out over 0.12 s. Installed on a widget and owned by it; paints before the widget does.

#include <QObject>

class QWidget;

namespace drovane {

class LevelAnimation;

class HoverHighlight : public QObject {
    Q_OBJECT
  public:
    // Installs the highlight on `target` (which becomes its parent) and returns it.
    static HoverHighlight* install(QWidget* target, double radius);

    bool isHovering() const { return hovering_; }
    // 0 = clear, 1 = fully highlighted.
    double level() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    HoverHighlight(QWidget* target, double radius);
    void setHovering(bool hovering);

    QWidget* target_;
    double radius_;
    bool hovering_ = false;
    LevelAnimation* animation_;
};

}  // namespace drovane
