#pragma once
// A horizontal rule one point high across the width it is given, in the separator colour.

#include <QWidget>

namespace drovane {

class Divider : public QWidget {
    Q_OBJECT
  public:
    explicit Divider(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace drovane
