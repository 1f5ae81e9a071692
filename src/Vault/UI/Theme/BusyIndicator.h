#pragma once
// A small turning arc that says work is under way, in the secondary colour. It keeps its place when idle (drawn
// fully transparent), so the layout around it does not jump.

#include <QTimer>
#include <QWidget>

namespace drovane {

class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit BusyIndicator(int side = 16, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool busy_ = false;
    int angle_ = 0;
    QTimer turn_;
};

}  // namespace drovane
