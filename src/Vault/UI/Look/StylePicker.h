#pragma once
// Chooses a look: a row of the eight palette swatches spread over the width (a ring marks the current colour) above
// a grid of icon cells (the current icon in the accent colour). A click writes the chosen name at once: the picker
// holds the current names and reports each change. A name that is not offered simply shows no selection. Assistive
// technology sees each swatch (named by its palette name) and each cell (named by its icon name) as a radio button,
// checked and selected when it is the current one.

#include <QStringList>
#include <QWidget>

#include "UI/Accessibility/AccessibleParts.h"

namespace drovane {

class StylePicker : public QWidget, public AccessiblePartsOwner {
    Q_OBJECT
  public:
    static constexpr int swatchSize = 20;
    static constexpr int ringInset = 3;  // the ring reaches 3 points beyond the swatch
    static constexpr int cellWidth = 28;
    static constexpr int cellHeight = 26;
    static constexpr int columnSpacing = 6;
    static constexpr int rowSpacing = 6;
    static constexpr int sectionSpacing = 12;

    StylePicker(const QString& iconName, const QString& colorName, int columns, QStringList names,
                QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QString colorName() const { return colorName_; }
    void setIconName(const QString& name);
    void setColorName(const QString& name);
    const QStringList& names() const { return names_; }

    // Geometry, in the picker's coordinates.
    QRectF swatchRect(int index) const;
    QRectF cellRect(int index) const;
    // The swatch whose ring shows, or -1; the highlighted cell, or -1.
    int selectedSwatch() const;
    int selectedCell() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

    // Parts: the swatches in palette order, then the cells in the order of names().
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    int accessiblePartCount() const override;
    AccessiblePart accessiblePart(int index) const override;
    void pressAccessiblePart(int index) override;

  signals:
    void iconNameChanged(const QString& name);
    void colorNameChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int swatchAt(const QPointF& point) const;
    int cellAt(const QPointF& point) const;
    int gridWidth() const;
    // Tells assistive technology that the parts `before` and `after` (-1: none) changed their checked state.
    void notifyChecked(int before, int after);

    QString iconName_;
    QString colorName_;
    int columns_;
    QStringList names_;
};

}  // namespace drovane
