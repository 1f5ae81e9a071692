#pragma once
// Drops from other programs onto this program's windows on X11, taken from Qt so that no drop's data is read on the
// window's thread. Qt reads it there before it answers the drag source, waiting up to 5 s a type for a source that
// does not answer and for as long as one trickles its data, however much that is. Here Qt still follows the drag
// (its widgets say whether they would take it, by the types offered), but its drop becomes a leave for Qt; then the
// widget that took the drag last receives a QDropEvent at the same place whose data is a DroppedData: the types, no
// bytes. The widget that reads it takes its X11Drop, fetches the data in the background and tells the source when it
// is done; a drop no widget takes (or that none took while the drag moved) is refused at once. Drags within this
// program stay Qt's, as do drops on other desktops (a Wayland session without X11). Main thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "Platform/DropOffer.h"

class QWidget;

namespace drovane {

class X11Drops : public QObject, private QAbstractNativeEventFilter {
  public:
    // Takes the drops of the application from now on, on X11.
    explicit X11Drops(QObject* parent = nullptr);
    ~X11Drops() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    // The drag over one of our windows now, as its source's messages and Qt's handling of them say.
    struct Drag {
        DropOffer offer;
        QStringList formats;       // as Qt names the types
        QPointer<QWidget> target;  // the widget it moved over last
        QPointF position;          // there, in the target's coordinates
        bool accepted = false;     // whether the window took it there
        uint32_t action = 0;       // what was to be done (an XdndAction atom)
    };
    // Hands the drop of `drag` on our window `window` to the widget that took the drag last; refuses it when none
    // did.
    void deliver(const Drag& drag, uint32_t window);
    uint32_t actionAtom(Qt::DropAction action) const;

    std::optional<Drag> drag_;
    uint32_t enter_ = 0, leave_ = 0, drop_ = 0;
    uint32_t copy_ = 0, move_ = 0, link_ = 0;
};

}  // namespace drovane
