#pragma once
// A look tile whose glyph is a MotionGlyph: same geometry as LookTile (the glyph at 0.74 of the side for a brand
// glyph, 0.54 otherwise, in white), replaying its animation on each change of the pulse.

#include <QWidget>

namespace drovane {

class IconPulse;
class MotionGlyph;

class MotionTile : public QWidget {
    Q_OBJECT
public:
    MotionTile(const QString& iconName, const QString& colorName, double size, IconPulse* pulse = nullptr,
               QWidget* parent = nullptr);

    MotionGlyph* glyph() const { return glyph_; }
    QString iconName() const;
    QString colorName() const { return colorName_; }
    // Shows another look at the same size; the pulse stays.
    void setLook(const QString& iconName, const QString& colorName);
    int glyphSize() const { return glyphSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString colorName_;
    double size_;
    int glyphSize_;
    MotionGlyph* glyph_;
};

}  // namespace drovane
