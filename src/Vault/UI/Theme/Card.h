#pragma once
// The rounded panel that holds most content: `content` padded by `padding` on a card-coloured rounded rectangle
// (radius 12) with a hairline border and a small shadow. An interactive card turns "hot" under the pointer: the
// border takes the accent (or the desktop accent) at 0.45, the shadow deepens and the whole card, content included,
// grows to 1.01 of its size about its centre, animated ease-out over 0.15 s. A card that is not interactive tracks
// the pointer too but never looks different and keeps the ordinary pointer.

#include <QWidget>
#include <optional>

#include "UI/Theme/SoftShadow.h"

class QGraphicsEffect;

namespace drovane {

class LevelAnimation;

class Card : public QWidget {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 12;
    static constexpr int hotMilliseconds = 150;
    static constexpr double hotScale = 1.01;
    static constexpr SoftShadow restingShadow{0.03, 2, {0, 1}};
    static constexpr SoftShadow hotShadow{0.1, 12, {0, 4}};

    Card(double padding, std::optional<QColor> accent, bool interactive, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool isHovering() const { return hovering_; }
    bool isHot() const { return interactive_ && hovering_; }
    // The look at the current point of the hot animation (0 = not hot, 1 = hot).
    QColor borderColor() const;
    double shadowOpacity() const;
    double shadowRadius() const;
    double shadowOffsetY() const;
    SoftShadow shadow() const;
    // The scale about the centre: 1 at rest, 1.01 hot.
    double scale() const;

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
    QGraphicsEffect* effect_;
};

}  // namespace drovane
