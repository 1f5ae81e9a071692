#pragma once
// Where the keyboard goes when it falls instead of being moved. Qt gives the focus to the first widget of the
// window's chain (the title band's menu toggle, where a Space collapses the menu) when the window becomes active
// again and the widget that had the focus is gone (a sheet or dialog whose opener went with a save or a deletion),
// and to the next one when the focused widget hides; the lock screen leaves no focus at all when the workspace
// replaces it. The landing puts the keyboard back where the person was, when that widget is still there, else on
// the fallback (the item list). A focus moved by the person (Tab, a click, a shortcut) is left alone. Main thread
// only.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace drovane {

class FocusLanding : public QObject {
    Q_OBJECT
  public:
    // Watches the focus inside `root` (the workspace; the landing is its child). `fallback` gives the widget to land
    // on when the person's is gone; null: nothing is done.
    FocusLanding(QWidget* root, std::function<QWidget*()> fallback);

    // Where the person last had the keyboard inside the root.
    QWidget* lastFocus() const { return last_; }

  private:
    void follow(QWidget* old, QWidget* now);
    void landSoon();
    void land();
    bool inside(const QWidget* widget) const;
    bool canTake(const QWidget* widget) const;

    QWidget* root_;
    std::function<QWidget*()> fallback_;
    QPointer<QWidget> last_;
    QPointer<QWidget> fallenTo_;  // where Qt put the focus that fell
    bool landing_ = false;
};

}  // namespace drovane
