#pragma once
// The pill look shared by PillButton, Dropdown and MenuButton (and screens' own pill buttons): a capsule 24 (compact)
// or 30 points high, padded 10 or 14 points left and right, coloured by its PillKind, that scales to 0.96 while
// pressed and fades to 0.45 when disabled. The pill is exactly as wide as its one-line label plus padding and is
// never squeezed; one told to stretch may grow wider (to line up with the fields of a form). Subclasses describe the
// label: its width and how to paint it.

#include <QColor>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Buttons/PillKind.h"

namespace drovane {

class PillButtonStyle : public AnimatedButton {
    Q_OBJECT
public:
    PillButtonStyle(PillKind kind, bool compact, QWidget* parent = nullptr);

    PillKind kind() const { return kind_; }
    bool isCompact() const { return compact_; }
    static constexpr int regularHeight = 30;
    static constexpr int compactHeight = 24;
    int pillHeight() const { return compact_ ? compactHeight : regularHeight; }
    int horizontalPadding() const { return compact_ ? 10 : 14; }
    // The label font: caption (compact) or body, at medium weight.
    QFont labelFont() const;

    // Lets the pill grow wider than its label when its layout offers the room; it is never narrower than its
    // minimum size hint (the label's width, but a dropdown's title may be cut short).
    void setStretches(bool stretches);
    bool stretches() const { return stretches_; }

    // Colours at the current hover level.
    QColor labelColor() const { return labelColor(kind_, hoverLevel()); }
    QColor fillColor() const { return fillColor(kind_, hoverLevel()); }
    // A kind's colours `hover` of the way (0 to 1) from resting to under the pointer; the fill may be translucent.
    static QColor labelColor(PillKind kind, double hover);
    static QColor fillColor(PillKind kind, double hover);
    QColor borderColor() const;
    double scale() const;
    double opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The width of the label (without padding).
    virtual double labelWidth() const = 0;
    // Paints the label inside `rect` (the pill minus its padding) in `color`.
    virtual void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) = 0;
    // Subclasses call this when their label's width may have changed.
    void labelChanged();

    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PillKind kind_;
    bool compact_;
    bool stretches_ = false;
};

}  // namespace drovane
