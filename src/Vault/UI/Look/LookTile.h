#pragma once
// A look as a tile: the palette colour (blue for unknown names) as a gentle gradient in a rounded square (corner
// 0.28 of the side) with the look's glyph in white, at 0.74 of the side for a brand glyph and 0.54 otherwise.

#include <QWidget>

namespace drovane {

class LookTile : public QWidget {
    Q_OBJECT
  public:
    LookTile(const QString& iconName, const QString& colorName, double size, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QString colorName() const { return colorName_; }
    void setLook(const QString& iconName, const QString& colorName);
    double tileSize() const { return size_; }
    double cornerRadius() const;
    int glyphSize() const { return glyphSize(iconName_, size_); }
    // The glyph size of a look tile of `size` showing `iconName`.
    static int glyphSize(const QString& iconName, double size);
    // Paints the tile's square (without the glyph) into `rect`.
    static void paintBackground(QPainter& painter, const QRectF& rect, const QString& colorName);
    // Paints the whole tile, square and glyph, into `square` (for controls that draw a look as part of their face).
    static void paintLook(QPainter& painter, const QRectF& square, const QString& iconName, const QString& colorName);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString iconName_;
    QString colorName_;
    double size_;
};

}  // namespace drovane
