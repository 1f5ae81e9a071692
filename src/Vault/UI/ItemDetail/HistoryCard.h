#pragma once
// The history card of the item page: the heading "History" and one row per earlier secret, newest first: the
// field's label, when it was replaced (day, month, year, hour, minute in the user's locale; with the seconds too when
// another row of the same field falls in the same minute, so that the rows tell apart) and a Copy button that copies
// the old value concealed, named for the value it copies. Old values are never drawn, and no copied mark is shown.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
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
    // The rows' dates as written, in list order.
    const std::vector<QString>& dateTexts() const { return dateTexts_; }

    // The name and tooltip of a row's Copy button: "Copy the password replaced on <date>".
    static QString copyName(const QString& label, const QString& date);
    // The date text of each revision, in order: to the minute, or to the second where another revision of the same
    // field falls in the same minute.
    static std::vector<QString> datesOf(const std::vector<SecretRevision>& history, const std::string& locale = {},
                                        const std::string& timeZone = {});

  private:
    std::vector<PillButton*> copyButtons_;
    std::vector<QString> dateTexts_;
};

}  // namespace drovane
