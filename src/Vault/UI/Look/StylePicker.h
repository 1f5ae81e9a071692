#pragma once
// Chooses a look: a row of the eight palette swatches spread over the width (a ring marks the current colour) above
// a grid of icon cells (the current icon in the accent colour). A click writes the chosen name at once: the picker
// holds the current names and reports each change. A name that is not offered simply shows no selection.

#include <QStringList>
#include <QWidget>

namespace drovane {

class StylePicker : public QWidget {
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

    QString iconName_;
    QString colorName_;
    int columns_;
    QStringList names_;
};

}  // namespace drovane
