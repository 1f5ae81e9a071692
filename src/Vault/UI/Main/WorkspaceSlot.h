#pragma once
// A plain stand-in for a view of the workspace that another part of the program brings (the title band, the
// workspace rail, the menu column, the item list, the Overview page): its name in the tertiary colour, centred,
// on nothing. The workspace sizes it like the view it stands for.

#include <QWidget>

namespace drovane {

class WorkspaceSlot : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspaceSlot(const QString& name, QWidget* parent = nullptr);
};

}  // namespace drovane
