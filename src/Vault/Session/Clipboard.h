#pragma once
// Copies of secrets to the clipboard: marked concealed, and cleared after a delay unless something else has been
// copied since. Every secret that reaches the clipboard goes through copyConcealed, with the delay "clipboardSeconds"
// (AppSettings::clipboardSeconds) read at the moment of the copy. Main thread only.

#include <QString>

#include "Session/Scheduler.h"

namespace drovane {

class ClipboardAccess;

class Clipboard {
  public:
    // Both must outlive the clipboard. Pending clearings are dropped with it (they do not outlive the process
    // either: quitting within the delay leaves the copy on the clipboard).
    Clipboard(ClipboardAccess& access, Scheduler& scheduler);

    // Puts `text` on the clipboard, marked concealed. When `clearAfter` is positive, clears the clipboard that many
    // seconds later on the continuous clock (time asleep counts) if it still holds this copy; 0, less or not a
    // number: never cleared. Returns at once.
    void copyConcealed(const QString& text, double clearAfter);

  private:
    ClipboardAccess& access_;
    Scheduler& scheduler_;
    // Only the latest copy's clearing can act: an earlier copy is no longer on the clipboard once a later one is.
    ScheduledCall pendingClear_;
};

}  // namespace drovane
