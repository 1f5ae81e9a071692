#pragma once
// A round icon-only button: the glyph at half the diameter (whole points, halves up; the low, wide eyes at two
// thirds) in a CircleButtonStyle circle;
// `help` is both its tooltip and its accessible name.

#include <optional>

#include "UI/Buttons/CircleButtonStyle.h"
#include "UI/Icons/Codicon.h"
#include "UI/Theme/LiveColor.h"

namespace drovane {

class IconButton : public CircleButtonStyle {
    Q_OBJECT
  public:
    IconButton(Codicon icon, const QString& help, PillKind kind, double diameter, QWidget* parent = nullptr);

    Codicon icon() const { return icon_; }
    void setIcon(Codicon icon);
    QString help() const { return toolTip(); }
    void setHelp(const QString& help);
    int glyphSize() const;
    // A glyph size of its own in place of half the diameter (absent: half the diameter).
    void setGlyphSize(std::optional<int> size);
    // A colour of its own for the glyph in place of the kind's (absent: the kind's).
    void setTint(std::optional<LiveColor> tint);
    std::optional<QColor> tint() const { return tint_ ? std::optional((*tint_)()) : std::nullopt; }

  protected:
    void paintContent(QPainter& painter, const QRectF& rect, const QColor& color) override;

  private:
    Codicon icon_;
    std::optional<LiveColor> tint_;
    std::optional<int> glyphSize_;
};

}  // namespace drovane
