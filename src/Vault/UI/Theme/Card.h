#pragma once
// The rounded panel that holds most content: `content` padded by `padding` on a card-coloured rounded rectangle
// (radius 12) with a hairline border and a small shadow. An interactive card turns "hot" under the pointer: the
// border takes the accent (or the desktop accent) at 0.45 and the shadow deepens, animated ease-out over 0.15 s.
// A card that is not interactive tracks the pointer too but never looks different and keeps the ordinary pointer.

#include <QWidget>
#include <optional>

class QGraphicsDropShadowEffect;

namespace drovane {

class LevelAnimation;

class Card : public QWidget {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 12;
    static constexpr int hotMilliseconds = 150;

    Card(double padding, std::optional<QColor> accent, bool interactive, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool isHovering() const { return hovering_; }
    bool isHot() const { return interactive_ && hovering_; }
    // The look at the current point of the hot animation (0 = not hot, 1 = hot).
    QColor borderColor() const;
    double shadowOpacity() const;
    double shadowRadius() const;
    double shadowOffsetY() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void setHovering(bool hovering);
    double hotness() const;
    void applyHotness();

    QWidget* content_;
    std::optional<QColor> accent_;
    bool interactive_;
    bool hovering_ = false;
    LevelAnimation* animation_;
    QGraphicsDropShadowEffect* shadow_;
};

}  // namespace drovane
