#pragma once
// One brand glyph at a progress, size x size, in the widget's foreground colour (or a set colour). Drawn at the
// smaller side's scale from the top left corner; the widget is square so the glyph fills it.

#include <QWidget>
#include <optional>

#include "UI/DrovaneGlyphs/DrovaneGlyph.h"
#include "UI/Theme/LiveColor.h"

namespace drovane {

class DrovaneGlyphView : public QWidget {
    Q_OBJECT
  public:
    DrovaneGlyphView(DrovaneGlyph glyph, double size, double progress = 0, QWidget* parent = nullptr);

    DrovaneGlyph glyph() const { return glyph_; }
    double progress() const { return progress_; }
    void setProgress(double progress);
    void setColor(std::optional<LiveColor> color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DrovaneGlyph glyph_;
    double progress_;
    std::optional<LiveColor> color_;
};

}  // namespace drovane
