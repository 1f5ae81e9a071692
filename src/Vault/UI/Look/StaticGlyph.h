#pragma once
// The glyph of a look at rest: a brand name draws its brand glyph at progress 0; any other name draws the
// category icon CategoryStyle::icon gives it (folder for unknown names). size x size, in the foreground colour.

#include <QWidget>
#include <optional>

#include "UI/Theme/LiveColor.h"

class QPainter;

namespace drovane {

class StaticGlyph : public QWidget {
    Q_OBJECT
  public:
    StaticGlyph(const QString& iconName, double size, QWidget* parent = nullptr);

    void setIconName(const QString& iconName);
    void setColor(std::optional<LiveColor> color);

    // Draws the glyph of `iconName` of `size` centred in `rect`.
    static void paint(QPainter& painter, const QString& iconName, const QRectF& rect, double size, const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString iconName_;
    double size_;
    std::optional<LiveColor> color_;
};

}  // namespace drovane
