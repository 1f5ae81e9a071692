/*
 * Holds the label of the row copied last and schedules when it clears. Each mark adds its own
 * pending call, and set emits changed only when the label really differs.
 */
#include "UI/ItemDetail/CopiedMark.h"

namespace drovane {

CopiedMark::CopiedMark(Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {}

void CopiedMark::mark(const QString& label) {
    set(label);
    // Drops the waits that have already run, so the list does not grow by one entry with every
    // copy.
    waits_.remove_if([](const ScheduledCall& wait) { return !wait.isPending(); });
    waits_.push_back(scheduler_.callAfter(
        seconds,
        [this, label] {
            if (label_ == label) set(std::nullopt);
        },
        ClockKind::continuous));
}

void CopiedMark::set(std::optional<QString> label) {
    if (label_ == label) return;
    label_ = std::move(label);
    emit changed();
}

}  // namespace drovane
