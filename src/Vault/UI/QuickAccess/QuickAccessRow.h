#pragma once
// One result of the quick-access search: the item kind's tile (26 points), the title (13 medium) over the user name
// and first host joined by " · " (11), and a star for a favourite. The selected row is filled with the kind's accent
// as a solid fill that stands out from the panel and carries its text (Theme::solidFill), in a rounded rectangle
// (radius 8); other rows show primary and secondary text and a yellow star. The pointer moving over the row selects
// it (a panel that appears under a resting pointer keeps its selection); a click selects it and copies its main
// secret.

#include <QWidget>

#include "Model/ItemOverview.h"
#include "UI/Theme/Theme.h"

namespace drovane {

class QuickAccessModel;

class QuickAccessRow : public QWidget {
    Q_OBJECT
  public:
    QuickAccessRow(const ItemOverview& item, bool selected, QuickAccessModel& model, QWidget* parent = nullptr);

    const ItemOverview& item() const { return item_; }
    bool isSelected() const { return selected_; }
    // The second line; empty when the item has neither a user name nor a host.
    QString detailLine() const;

    QSize sizeHint() const override;

    // The selected row's fill for an item of `type`, its title's colour and its second line's.
    static Theme::SolidFill selectedSolid(ItemType type);
    static QColor selectedFill(ItemType type);
    static QColor selectedTitleColor(ItemType type) { return selectedSolid(type).text; }
    static QColor selectedDetailColor(ItemType type) { return selectedSolid(type).secondaryText; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    ItemOverview item_;
    bool selected_;
    QuickAccessModel& model_;
};

}  // namespace drovane
