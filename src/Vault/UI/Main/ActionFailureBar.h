#pragma once
// The bar at the foot of the unlocked main window that says which action failed and why (ActionFailures), with a
// button that dismisses it. It lies over the foot of its parent, across its whole width and as high as its text
// needs, so that showing it never changes the window's size or layout. Hidden while there is nothing to say. Main
// thread only.

#include <QWidget>

class QLabel;

namespace drovane {

class ActionFailures;
class IconButton;

class ActionFailureBar : public QWidget {
    Q_OBJECT
  public:
    // `failures` must outlive the bar; `parent` is the window whose foot it covers.
    ActionFailureBar(ActionFailures& failures, QWidget* parent);

    QLabel* textLabel() const { return text_; }
    // The bar's fill, under its text in the primary colour.
    static QColor fill();
    IconButton* dismissButton() const { return dismiss_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    void placeAtFoot();

    ActionFailures& failures_;
    QLabel* text_;
    IconButton* dismiss_;
};

}  // namespace drovane
