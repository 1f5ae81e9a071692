#pragma once
// The dates of the item page as the user's locale writes them (ICU): the day an item was created, the moment a
// secret was replaced, and how long ago an item was updated ("yesterday", "3 hours ago"). `locale` is an ICU locale
// name ("en_US", "de"), `timeZone` an Olson id ("Europe/Berlin"); empty means the process's own (from LANG and TZ).
// Pure functions of their arguments; any thread.

#include <QString>
#include <string>

#include "Model/Timestamp.h"

namespace drovane::ItemDates {

// Day, abbreviated month and year ("Dec 12, 2026").
QString dayText(Timestamp date, const std::string& locale = {}, const std::string& timeZone = {});
// Day, abbreviated month, year, hour and minute, with an AM/PM marker where the locale uses one
// ("Dec 12, 2026, 11:05 PM"); no seconds, weekday or time zone.
QString minuteText(Timestamp date, const std::string& locale = {}, const std::string& timeZone = {});
// The same with the seconds ("Dec 12, 2026, 11:05:42 PM").
QString secondText(Timestamp date, const std::string& locale = {}, const std::string& timeZone = {});
// `date` as seen from `now`, named where the language has a name ("yesterday", "now") and in full words otherwise
// ("3 hours ago", "in 2 days"), in the largest calendar unit that differs: years, months, weeks, days, hours,
// minutes, then seconds.
QString relativeText(Timestamp date, Timestamp now, const std::string& locale = {}, const std::string& timeZone = {});

}  // namespace drovane::ItemDates
