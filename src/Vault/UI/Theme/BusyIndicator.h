#pragma once
// The small indeterminate progress indicator: a quarter arc in the secondary colour that runs round a faint 16-point
// ring once a second while the indicator is on screen (it stands still while hidden). Its accessible name says what
// it waits for.

#include <QWidget>

class QVariantAnimation;

namespace drovane {

class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    static constexpr int diameter = 16;
    static constexpr double lineWidth = 2;
    static constexpr int turnMilliseconds = 1000;

    explicit BusyIndicator(QWidget* parent = nullptr);

    bool isTurning() const;
    // The arc's start, in turns (0 to 1).
    double phase() const { return phase_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QVariantAnimation* turn_;
    double phase_ = 0;
};

}  // namespace drovane
