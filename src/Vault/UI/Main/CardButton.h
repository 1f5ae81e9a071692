#pragma once
// A plain button whose face is an interactive Card (hover emphasis in the accent, the pointing hand): the whole card
// is clickable and runs the button's clicked(). Used by the Overview page's cards that lead to a list.

#include <QAbstractButton>
#include <optional>

namespace drovane {

class Card;

class CardButton : public QAbstractButton {
    Q_OBJECT
  public:
    // The card pads `content` by `padding`; `help` (may be empty) is the tool tip and the accessible description.
    CardButton(double padding, std::optional<QColor> accent, QWidget* content, const QString& help = {},
               QWidget* parent = nullptr);

    Card* card() const { return card_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Card* card_;
};

}  // namespace drovane
