#pragma once
// The accessible face of an ElidedLabel, as a QLabel's is: a label (static text) named with its whole text, with a
// text interface that reads the whole text even while the label shows it cut short. Main thread only.

#include <QAccessibleWidget>

namespace drovane {

class ElidedLabel;

class AccessibleElidedLabel : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    // Registers the factory that gives every ElidedLabel this interface; later calls do nothing. Labels call it when
    // they are made.
    static void installFactory();

    explicit AccessibleElidedLabel(ElidedLabel* label);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The text interface: the whole text, read-only, with no selection and no cursor.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    // The place of a character on screen while it is shown; an empty rectangle for one the ellipsis stands for.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    ElidedLabel* label() const;
};

}  // namespace drovane
