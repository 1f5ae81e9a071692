#pragma once
// The round look of icon-only buttons: a circle `diameter` across coloured by its PillKind (a primary circle looks
// like a ghost one), scaled to 0.92 while pressed and faded to 0.4 when disabled. Subclasses paint the content.

#include <QColor>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Buttons/PillKind.h"

namespace drovane {

class CircleButtonStyle : public AnimatedButton {
    Q_OBJECT
public:
    CircleButtonStyle(PillKind kind, double diameter, QWidget* parent = nullptr);

    PillKind kind() const { return kind_; }
    double diameter() const { return diameter_; }
    QColor foregroundColor() const;
    QColor fillColor() const;
    double scale() const;
    double opacity() const;

    QSize sizeHint() const override;

protected:
    virtual void paintContent(QPainter& painter, const QRectF& rect, const QColor& color) = 0;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PillKind kind_;
    double diameter_;
};

}  // namespace drovane
