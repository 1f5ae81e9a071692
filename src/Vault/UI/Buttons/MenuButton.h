#pragma once
// A pill that opens a popup menu of commands: glyph, title and a small chevron. `items` is asked at every click, so
// the menu reflects the current state; the menu is at least 200 points wide (or the button's width).

#include <functional>
#include <vector>

#include "UI/Buttons/PillButtonStyle.h"
#include "UI/Icons/Codicon.h"
#include "UI/Popup/MenuItem.h"

namespace drovane {

class MenuButton : public PillButtonStyle {
    Q_OBJECT
public:
    static constexpr int spacing = 6;
    static constexpr int chevronSize = 10;
    static constexpr double leastMenuWidth = 200;

    MenuButton(const QString& title, Codicon icon, PillKind kind, bool compact, bool alignTrailing,
               std::function<std::vector<MenuItem>()> items, QWidget* parent = nullptr);

    int glyphSize() const { return isCompact() ? 12 : 13; }

protected:
    double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) override;

private:
    void open();

    Codicon icon_;
    bool alignTrailing_;
    std::function<std::vector<MenuItem>()> items_;
};

}  // namespace drovane
