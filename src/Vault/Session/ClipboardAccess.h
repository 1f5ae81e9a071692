#pragma once
// The system clipboard as the concealed copy needs it. The program's access is Platform/SystemClipboard (QtGui);
// tests of the logic use a fake. Main thread only.

#include <QString>

namespace drovane {

class ClipboardAccess {
  public:
    virtual ~ClipboardAccess() = default;

    // Replaces the clipboard's contents with `text`, marked concealed so that clipboard managers and history tools
    // do not record it.
    virtual void putConcealedText(const QString& text) = 0;
    // Whether the clipboard still holds the last putConcealedText copy: nothing else, from this program or another,
    // has been copied since.
    virtual bool holdsOurCopy() const = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
};

}  // namespace drovane
