#pragma once
// One row of the application menu card: a glyph (14 points in an 18-point column), the title in the body font and,
// at the row's end, an optional short text in the secondary caption style, 12 points in from both sides and 30
// points high. While the pointer is over an enabled row a rounded background (radius 8) of the primary colour at
// opacity 0.07 lies behind it; a disabled row is drawn at opacity 0.45, ignores clicks and keeps the arrow pointer.
// The whole row is the click target. Main thread only.

#include <QString>
#include <optional>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Icons/Codicon.h"

namespace drovane {

class MenuCardRow : public AnimatedButton {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 30;
    static constexpr int inset = 12;
    static constexpr int spacing = 12;
    static constexpr int glyphSize = 14;
    static constexpr int glyphColumn = 18;
    static constexpr double hoverOpacity = 0.07;
    static constexpr double disabledOpacity = 0.45;
    static constexpr double cornerRadius = 8;

    MenuCardRow(Codicon icon, const QString& title, std::optional<QString> trailing, bool enabled,
                QWidget* parent = nullptr);

    Codicon icon() const { return icon_; }
    QString title() const { return text(); }
    const std::optional<QString>& trailing() const { return trailing_; }
    // The title as painted at the current width (cut with an ellipsis when the trailing text needs the room).
    QString shownTitle() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int trailingWidth() const;

    Codicon icon_;
    std::optional<QString> trailing_;
};

}  // namespace drovane
