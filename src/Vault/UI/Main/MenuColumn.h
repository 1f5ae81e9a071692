#pragma once
// The menu column: the expanded sidebar (232 points wide) or the collapsed rail (56 wide), on a glass surface
// clipped to a rounded rectangle of radius 18, as tall as its parent makes it. The window layout says which one
// (expanded when the preference is on and the window is at least 904 wide) and animates the change; the column
// makes the content afresh on every switch, so a sidebar's pending draft or confirmation goes with it.

#include <QWidget>
#include <functional>

namespace drovane {

class GlassSurface;

class MenuColumn : public QWidget {
    Q_OBJECT
  public:
    static constexpr int expandedWidth = 232;
    static constexpr int collapsedWidth = 56;
    static constexpr double cornerRadius = 18;

    using ContentMaker = std::function<QWidget*()>;

    // `makeCollapsed` may be empty until the rail exists: an empty surface stands in.
    MenuColumn(bool expanded, ContentMaker makeSidebar, ContentMaker makeCollapsed, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The sidebar or the rail now shown.
    QWidget* content() const { return content_; }

  private:
    void rebuild();

    ContentMaker makeSidebar_;
    ContentMaker makeCollapsed_;
    bool expanded_;
    GlassSurface* surface_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace drovane
