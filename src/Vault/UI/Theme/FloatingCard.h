#pragma once
// A floating window that shows one rounded surface, the card, with the look of a panel above everything else. On a
// composited screen the window keeps a margin around the card for its soft shadow; without compositing there is no
// transparency to draw a shadow with, so the window is cut to the card's outline and a one-point outline in the
// text colour at 0.3 sets it off from what lies behind. Subclasses give the card's colour and fill surface() with
// their content. Main thread only.

#include <QColor>
#include <QWidget>

#include "UI/Theme/SoftShadow.h"

namespace drovane {

class FloatingCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr double outlineOpacity = 0.3;

    FloatingCard(Qt::WindowFlags flags, double cornerRadius, SoftShadow shadow, QWidget* parent = nullptr);

    // The card's area inside the window, where the content goes; it draws nothing of its own.
    QWidget* surface() const { return surface_; }
    double cornerRadius() const { return radius_; }

    // Chooses between the shadow margin (composited) and the cut outline (not). Call before placing the card.
    void setComposited(bool composited);
    bool isComposited() const { return composited_; }
    // The room kept around the card: the shadow's margin when composited, else 0.
    int shadowMargin() const;

    // Moves and sizes the window so that its card covers `card` (screen coordinates).
    void placeCard(const QRect& card);
    // The card on screen.
    QRect cardGeometry() const;

  protected:
    // The card's fill at the moment of painting (may be translucent; it is made opaque without compositing).
    virtual QColor surfaceColor() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRectF cardRect() const;
    void updateShape();

    double radius_;
    SoftShadow shadow_;
    bool composited_ = true;
    QWidget* surface_;
};

}  // namespace drovane
