#pragma once
// The texts of one row of the item list, from the item's overview alone (nothing is decrypted). Pure functions of
// their arguments; any thread.

#include <QString>
#include <string>

#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"

namespace drovane::ItemRowText {

// The user name and the first host of the item's websites, joined by " · "; either alone when the other is absent
// (an empty user name counts as absent, so no separator ever stands at an end); empty when both are.
QString subtitle(const ItemOverview& item);

// The moment the row dates the item: its update time, but never later than one second before `now`, so a clock
// running ahead on another computer never shows as a time to come.
Timestamp displayDate(Timestamp updatedAt, Timestamp now);

// How long ago the item changed, numeric with the shortest unit words ("1s ago", "5m ago", "2d ago" in English),
// from its display date.
QString age(Timestamp updatedAt, Timestamp now, const std::string& locale = {}, const std::string& timeZone = {});

}  // namespace drovane::ItemRowText
