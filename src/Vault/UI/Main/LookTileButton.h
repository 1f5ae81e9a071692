#pragma once
// A look tile as a plain button (no chrome): the tile of `size` points and nothing else; the pointing hand shows
// while enabled.

#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class LookTileButton : public AnimatedButton {
    Q_OBJECT
  public:
    LookTileButton(const QString& iconName, const QString& colorName, double size, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QString colorName() const { return colorName_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString iconName_;
    QString colorName_;
    double size_;
};

}  // namespace drovane
