#pragma once
// Assistive technology sees a widget through Qt's accessibility interface; a widget that paints several choosable
// parts itself (the rows of a popup menu, the swatches and icon cells of the style picker) would show up as one
// blank element. A widget that implements AccessiblePartsOwner is exposed instead with one accessible child per
// part, each with its name, its place on screen, whether it is selected, checked or focused, and a press action
// that chooses it. Main thread only.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>
#include <map>

class QWidget;

namespace drovane {

// One painted part, as assistive technology should see it.
struct AccessiblePart {
    QAccessible::Role role = QAccessible::ListItem;
    QString name;
    QString description;
    QRect rect;  // in the owning widget's coordinates
    bool selected = false;
    bool checkable = false;
    bool checked = false;
    bool focused = false;
};

// Implemented by widgets whose parts are exposed.
class AccessiblePartsOwner {
  public:
    virtual ~AccessiblePartsOwner() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual int accessiblePartCount() const = 0;
    virtual AccessiblePart accessiblePart(int index) const = 0;
    // Chooses the part as a click on it would.
    virtual void pressAccessiblePart(int index) = 0;
};

// The accessible face of an owner widget: the widget itself, with its parts as children.
class AccessibleParts : public QAccessibleWidget {
  public:
    // Registers the factory that gives every owner widget this interface; later calls do nothing. Owners call it
    // when they are made.
    static void installFactory();

    // Tells assistive technology that keyboard focus moved to a part, or that a part's state changed.
    static void notifyFocus(QWidget* owner, int index);
    static void notifyStateChanged(QWidget* owner, int index, QAccessible::State changed);

    explicit AccessibleParts(QWidget* widget);
    ~AccessibleParts() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    AccessiblePartsOwner* owner() const;

  private:
    mutable std::map<int, QAccessible::Id> children_;
};

}  // namespace drovane
