#pragma once
// Which row of the item page shows the copied mark: the label of the row copied last, for 1.5 s on the continuous
// clock. Every copy starts its own wait, and a wait clears the mark only while it still names its own row, so a
// later copy of another row keeps its mark and a second copy of the same row does not extend the first one's
// time. Main thread only.

#include <QObject>
#include <QString>
#include <list>
#include <optional>

#include "Session/Scheduler.h"

namespace drovane {

class CopiedMark : public QObject {
    Q_OBJECT
  public:
    static constexpr double seconds = 1.5;

    explicit CopiedMark(Scheduler& scheduler, QObject* parent = nullptr);

    const std::optional<QString>& label() const { return label_; }
    bool shows(const QString& label) const { return label_ == label; }
    // Sets the mark to `label` and starts its wait.
    void mark(const QString& label);

  signals:
    void changed();

  private:
    void set(std::optional<QString> label);

    Scheduler& scheduler_;
    std::optional<QString> label_;
    std::list<ScheduledCall> waits_;
};

}  // namespace drovane
