#pragma once
// A count in a capsule: the number in the caption font (medium) and the secondary colour, 8 points
// of room left and right, 20 points high, on the primary colour at opacity 0.07.

#include <QWidget>

namespace drovane {

class CountBadge : public QWidget {
    Q_OBJECT
  public:
    explicit CountBadge(QWidget* parent = nullptr);

    size_t count() const { return count_; }
    QString text() const { return QString::number(count_); }
    void setCount(size_t count);

    QSize sizeHint() const override;
    // Its capsule, translucent over what it stands on; the count is in the secondary colour.
    static QColor fill();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    size_t count_ = 0;
};

}  // namespace drovane
