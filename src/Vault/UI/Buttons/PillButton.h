#pragma once
// A pill with a glyph (12 points compact, 13 regular) and a one-line title, 6 points apart. `clicked` runs the
// action.

#include "UI/Buttons/PillButtonStyle.h"
#include "UI/Icons/Codicon.h"

namespace drovane {

class PillButton : public PillButtonStyle {
    Q_OBJECT
  public:
    PillButton(const QString& title, Codicon icon, PillKind kind, bool compact, QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    Codicon icon() const { return icon_; }
    void setIcon(Codicon icon);
    int glyphSize() const { return isCompact() ? 12 : 13; }
    static constexpr int spacing = 6;

  protected:
    double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) override;

  private:
    Codicon icon_;
};

}  // namespace drovane
