#pragma once
// The "add" control of the workspace views: a plain button whose face is an unfilled rounded square with a dashed
// border inside its edge (primary at 0.25, 1.5 points, 4 drawn and 3 apart) and the `add` glyph centred on it in the
// secondary colour, optionally over a caption in the secondary caption font centred in a column `captionWidth`
// wide, 6 points below. Always drawn at full opacity; the pointing hand shows while enabled.

#include <QString>

#include "UI/Buttons/AnimatedButton.h"

namespace drovane {

class DashedAddButton : public AnimatedButton {
    Q_OBJECT
  public:
    static constexpr double borderWidth = 1.5;
    static constexpr double borderOpacity = 0.25;
    static constexpr int captionGap = 6;

    // A face `side` points square with corners of `radius` and the glyph at `glyphSize`. With a caption the button
    // is `captionWidth` wide (at least `side`), the face centred above the caption.
    DashedAddButton(double side, double radius, double glyphSize, const QString& caption = {}, int captionWidth = 0,
                    QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    // Where the face lies in the button.
    QRectF faceRect() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double side_;
    double radius_;
    double glyphSize_;
    QString caption_;
    int captionWidth_;
};

}  // namespace drovane
