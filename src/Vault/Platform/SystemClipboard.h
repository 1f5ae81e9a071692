#pragma once
// The desktop's clipboard (QClipboard, the CLIPBOARD selection on X11). A concealed copy carries the text with two
// markers that clipboard managers honour: "x-kde-passwordManagerHint" = "secret" and an empty
// "org.nspasteboard.ConcealedType". The clipboard still holds our copy while this program owns the selection and
// the contents are the very ones we put there. Create after the QGuiApplication. Main thread only.

#include <QMimeData>
#include <QPointer>

#include "Session/ClipboardAccess.h"

namespace drovane {

class SystemClipboard : public ClipboardAccess {
  public:
    static constexpr const char* passwordManagerHintType = "x-kde-passwordManagerHint";
    static constexpr const char* concealedType = "org.nspasteboard.ConcealedType";

    void putConcealedText(const QString& text) override;
    bool holdsOurCopy() const override;
    void clear() override;

  private:
    // The clipboard owns and deletes the data when anything replaces it, which clears this pointer.
    QPointer<QMimeData> ours_;
};

}  // namespace drovane
