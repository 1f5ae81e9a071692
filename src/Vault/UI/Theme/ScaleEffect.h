#pragma once
// Draws the widget it is set on, children included, scaled about its centre: a widget cannot scale its children,
// but the picture of it can be. At scale 1 it draws the widget as it is.

#include <QGraphicsEffect>

namespace drovane {

class ScaleEffect : public QGraphicsEffect {
    Q_OBJECT
  public:
    explicit ScaleEffect(QObject* parent = nullptr);

    double scale() const { return scale_; }
    void setScale(double scale);

  protected:
    void draw(QPainter* painter) override;

  private:
    double scale_ = 1;
};

}  // namespace drovane
