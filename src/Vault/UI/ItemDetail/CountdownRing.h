#pragma once
// The one-time-code row's countdown, 24 by 24: a hairline track, an arc from the top covering remaining / period of
// the circle (blue, orange for the last five seconds) and the seconds left in the middle.

#include <QWidget>
#include <cstdint>

namespace drovane {

class CountdownRing : public QWidget {
    Q_OBJECT
  public:
    static constexpr int side = 24;
    static constexpr double lineWidth = 3;

    explicit CountdownRing(QWidget* parent = nullptr);

    void setRemaining(int64_t secondsRemaining, int64_t period);
    int64_t remaining() const { return remaining_; }
    // The arc's share of the circle and its colour now.
    double fraction() const;
    QColor arcColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int64_t remaining_ = 0;
    int64_t period_ = 30;
};

}  // namespace drovane
