#pragma once
// One kind's card in the Overview page's By type grid: the kind's tile and name, its item count with "item" or
// "items", and a dot chart of its updates over the last sixteen weeks (oldest at the left), in the kind's accent.
// The whole card is a button ("Show <kind> items") that runs `onPress`.

#include <QWidget>
#include <functional>
#include <vector>

#include "Model/ItemType.h"

class QLabel;

namespace drovane {

class CardButton;
class DotMatrix;

class TypeCard : public QWidget {
    Q_OBJECT
  public:
    TypeCard(ItemType type, size_t count, std::vector<int> weekly, std::function<void()> onPress,
             QWidget* parent = nullptr);

    ItemType type() const { return type_; }
    QString countText() const;
    QString unitText() const;
    CardButton* button() const { return button_; }
    DotMatrix* chart() const { return chart_; }

  private:
    ItemType type_;
    QLabel* count_;
    QLabel* unit_;
    DotMatrix* chart_;
    CardButton* button_;
};

}  // namespace drovane
