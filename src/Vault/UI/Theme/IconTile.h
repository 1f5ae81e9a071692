#pragma once
// The coloured square that stands for an item kind: the kind's accent as a gentle gradient in a rounded square
// (corner 0.28 of the side) with the kind's glyph in white at 0.58 of the side.

#include <QWidget>

#include "Model/ItemType.h"

namespace drovane {

class IconTile : public QWidget {
    Q_OBJECT
  public:
    IconTile(ItemType type, double size, QWidget* parent = nullptr);

    ItemType type() const { return type_; }
    double tileSize() const { return size_; }
    double cornerRadius() const;
    int glyphSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ItemType type_;
    double size_;
};

}  // namespace drovane
