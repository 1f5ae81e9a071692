#pragma once
// The data of a drop from another program, as X11Drops hands it to the widget it was dropped on: the types its
// source offers (as Qt named them while the drag moved), none of its bytes. Reading it gives nothing and waits for
// nothing. The widget that reads the drop takes its X11Drop and fetches the data in the background (ClipboardText,
// ClipboardImage); a drop that no widget takes is refused when this goes. Main thread only.

#include <QMimeData>
#include <QStringList>
#include <optional>

#include "Platform/X11Drop.h"

namespace drovane {

class DroppedData : public QMimeData {
    Q_OBJECT
  public:
    DroppedData(QStringList formats, X11Drop drop);

    QStringList formats() const override;
    // Image data of any type counts as an image, as it does in Qt's own drops.
    bool hasFormat(const QString& type) const override;

    // The drop, for the one widget that takes it; none once it was taken.
    std::optional<X11Drop> take() const;

  protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

  private:
    QStringList formats_;
    mutable std::optional<X11Drop> drop_;
};

}  // namespace drovane
