/*
 * Puts secrets on the clipboard and schedules their clearing.
 */
#include "Session/Clipboard.h"

#include "Session/ClipboardAccess.h"

namespace drovane {

Clipboard::Clipboard(ClipboardAccess& access, Scheduler& scheduler) : access_(access), scheduler_(scheduler) {}

void Clipboard::copyConcealed(const QString& text, double clearAfter) {
    access_.putConcealedText(text);
    // Cancelled even when the new copy gets no clearing: an earlier timer would otherwise find
    // holdsOurCopy true for the new copy and clear it early.
    pendingClear_.cancel();
    if (!(clearAfter > 0)) return;
    pendingClear_ = scheduler_.callAfter(
        clearAfter,
        [this] {
            if (access_.holdsOurCopy()) access_.clear();
        },
        ClockKind::continuous);
}

}  // namespace drovane
