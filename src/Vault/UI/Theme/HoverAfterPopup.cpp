#include "UI/Theme/HoverAfterPopup.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace drovane::HoverAfterPopup {
namespace {

// Qt marks a widget WA_UnderMouse when it sends it Enter and clears the mark with Leave; a mark left behind is the
// Leave that never came.
void leaveWhereThePointerIsNot(QWidget* widget) {
    const QPoint pointer = QCursor::pos();
    for (QWidget* under = widget; under; under = under->isWindow() ? nullptr : under->parentWidget()) {
        if (!under->testAttribute(Qt::WA_UnderMouse)) continue;
        if (under->isVisible() && under->rect().contains(under->mapFromGlobal(pointer))) break;
        under->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(under, &leave);
    }
}

class Watch : public QObject {
  public:
    Watch(QWidget* popup, QWidget* widget) : QObject(popup), widget_(widget) { popup->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Hide) return false;
        if (widget_) leaveWhereThePointerIsNot(widget_);
        deleteLater();
        return false;
    }

  private:
    QPointer<QWidget> widget_;
};

}  // namespace

void follow(QWidget* popup, QWidget* widget) {
    if (popup && widget) new Watch(popup, widget);
}

}  // namespace drovane::HoverAfterPopup
