#pragma once
// The live one-time code on the item page: the caption "One-time code", the code in large digits (grouped 3 + 3 when
// it has six) with its countdown ring, and a copy button. It ticks every second from the moment it is made, taking
// code and seconds left from the same reading of the wall clock; the copy button copies the code of the last tick,
// without the blank, and shows a check while the page's copied mark names this row.

#include <QWidget>
#include <functional>

#include "Crypto/TOTP.h"
#include "Model/Timestamp.h"
#include "Session/Scheduler.h"

class QLabel;

namespace drovane {

class CopiedMark;
class CountdownRing;
class IconButton;

class OneTimeCodeRow : public QWidget {
    Q_OBJECT
  public:
    OneTimeCodeRow(TOTP totp, Scheduler& scheduler, std::function<Timestamp()> clock, CopiedMark& copied,
                   std::function<void(const QString&)> copy, QWidget* parent = nullptr);

    // The code of the last tick (all digits) and what the row shows of it.
    const QString& code() const { return code_; }
    QLabel* codeLabel() const { return codeLabel_; }
    CountdownRing* ring() const { return ring_; }
    IconButton* copyButton() const { return copy_; }

  private:
    void tick();
    void applyCopied();

    TOTP totp_;
    std::function<Timestamp()> clock_;
    CopiedMark& copied_;
    QString code_;
    QLabel* codeLabel_;
    CountdownRing* ring_;
    IconButton* copy_;
    ScheduledCall ticks_;
};

}  // namespace drovane
