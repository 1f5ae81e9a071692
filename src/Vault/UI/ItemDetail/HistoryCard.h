#pragma once
// The history card of the item page: the heading "History" and one row per earlier secret, newest first: the
// field's label, when it was replaced (day, month, year, hour, minute in the user's locale) and a Copy button that
// copies the old value concealed. Old values are never drawn, and no copied mark is shown.

#include <QWidget>
#include <functional>
#include <vector>

#include "Model/SecretRevision.h"

namespace drovane {

class PillButton;

class HistoryCard : public QWidget {
    Q_OBJECT
  public:
    HistoryCard(const std::vector<SecretRevision>& history, std::function<void(const QString&)> copy,
                QWidget* parent = nullptr);

    // The rows' Copy buttons, in list order.
    const std::vector<PillButton*>& copyButtons() const { return copyButtons_; }

  private:
    std::vector<PillButton*> copyButtons_;
};

}  // namespace drovane
