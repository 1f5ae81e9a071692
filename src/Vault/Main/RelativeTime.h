#pragma once
// How long before or after `now` a date lies, as the user's locale says it (ICU), counted in the largest calendar
// unit that differs: years, months, weeks, days, hours, minutes, then seconds. `locale` is an ICU locale name
// ("en_US", "de"), `timeZone` an Olson id ("Europe/Berlin"); empty means the process's own (from LANG and TZ). Pure
// functions of their arguments; any thread.

#include <QString>
#include <string>

#include "Model/Timestamp.h"

namespace drovane::RelativeTime {

enum class Style {
    named,          // a name where the language has one, full unit words otherwise: "yesterday", "3 hours ago"
    numericNarrow,  // always a number, with the shortest unit words: "1d ago", "3h ago"
};

QString text(Timestamp date, Timestamp now, Style style, const std::string& locale = {},
             const std::string& timeZone = {});

}  // namespace drovane::RelativeTime
