#include "UI/Theme/ReadableMenus.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include "UI/Theme/Theme.h"

namespace drovane::ReadableMenus {
namespace {

class Painter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Before the menu is first painted: a menu made long ago (the tray's) opens in the appearance of now.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            QPalette palette = menu->palette();
            palette.setColor(QPalette::Highlight, highlight());
            palette.setColor(QPalette::HighlightedText, highlightedText());
            menu->setPalette(palette);
        }
        return false;
    }
};

}  // namespace

void install() {
    static const bool installed = [] {
        qApp->installEventFilter(new Painter(qApp));
        return true;
    }();
    (void)installed;
}

QColor highlight() { return Theme::accentFill(); }
QColor highlightedText() { return Theme::accentSolid().text; }

}  // namespace drovane::ReadableMenus
