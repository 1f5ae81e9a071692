#pragma once
// A clipboard for tests of the logic: remembers the last text, whether it was marked concealed, and whether another
// program has copied something since. Single-threaded.

#include <QString>

#include "Session/ClipboardAccess.h"

namespace drovane::test {

class FakeClipboard : public ClipboardAccess {
  public:
    QString text;
    bool concealed = false;

    void putConcealedText(const QString& copied) override;
    bool holdsOurCopy() const override { return ours_; }
    void clear() override;
    // Another program copies `copied` (not concealed).
    void copyFromElsewhere(const QString& copied);

  private:
    bool ours_ = false;
};

}  // namespace drovane::test
