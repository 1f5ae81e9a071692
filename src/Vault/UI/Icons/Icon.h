#pragma once
// One icon-font glyph at a fixed size: exactly size x size, glyph centred, in the widget's foreground colour
// (or a colour set with setColor). Icons carry no label; the control holding one carries it.

#include <QWidget>
#include <optional>

#include "UI/Icons/Codicon.h"
#include "UI/Theme/LiveColor.h"

namespace drovane {

class Icon : public QWidget {
    Q_OBJECT
  public:
    Icon(Codicon icon, double size, QWidget* parent = nullptr);

    Codicon icon() const { return icon_; }
    void setIcon(Codicon icon);
    double glyphSize() const { return size_; }
    // Absent: the palette's text colour of the widget.
    void setColor(std::optional<LiveColor> color);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Codicon icon_;
    double size_;
    std::optional<LiveColor> color_;
};

}  // namespace drovane
