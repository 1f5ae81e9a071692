#pragma once
// The menu column: the expanded sidebar (232 points wide) or the collapsed rail (56 wide), on a glass surface
// clipped to a rounded rectangle of radius 18, as tall as its parent makes it, with a faint shadow under it (the
// workspace paints it, since it falls outside the column). The window layout says which one (expanded when the
// preference is on and the window is at least 904 wide), animates the change and gives the column its width; the
// column makes the content afresh on every switch, so a sidebar's pending draft or confirmation goes with it.
//
// The two cross-fade with no animation of their own: while the width moves from the one resting width to the other,
// the arriving content's opacity is how far the width has come, the leaving one's the rest, and the leaving one goes
// when the width arrives. A column with nothing laying it out (a window of its own) takes its width at once, as does
// a layout that does not animate, so the switch is then immediate.

#include <QWidget>
#include <functional>

#include "UI/Theme/SoftShadow.h"

namespace drovane {

class GlassSurface;

class MenuColumn : public QWidget {
    Q_OBJECT
  public:
    static constexpr int expandedWidth = 232;
    static constexpr int collapsedWidth = 56;
    static constexpr double cornerRadius = 18;
    static constexpr SoftShadow shadow{0.05, 6, {0, 1}};

    using ContentMaker = std::function<QWidget*()>;

    // `makeCollapsed` may be empty until the rail exists: an empty surface stands in.
    MenuColumn(bool expanded, ContentMaker makeSidebar, ContentMaker makeCollapsed, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The sidebar or the rail now shown: the arriving one while a switch fades.
    QWidget* content() const { return content_; }
    // The one fading out while a switch is under way, else null.
    QWidget* leaving() const { return leaving_; }
    // The arriving content's opacity (the leaving one's is 1 minus it); 1 at rest.
    double fadeLevel() const { return level_; }

    // The resting width of the content shown.
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int restingWidth() const { return expanded_ ? expandedWidth : collapsedWidth; }
    QWidget* make() const;
    void place(QWidget* content);
    void follow();
    void endFade();
    void dropLeaving();

    ContentMaker makeSidebar_;
    ContentMaker makeCollapsed_;
    bool expanded_;
    GlassSurface* surface_ = nullptr;
    QWidget* stack_ = nullptr;  // the content and the leaving one, each filling it
    QWidget* content_ = nullptr;
    QWidget* leaving_ = nullptr;
    double fromWidth_ = 0;
    double toWidth_ = 0;
    double level_ = 1;
};

}  // namespace drovane
