/*
 * Words a date relative to now with ICU. A calendar in the given zone and locale is set to now,
 * and fieldDifference steps from years down to seconds until one unit differs. A
 * RelativeDateTimeFormatter then words that signed count in long or narrow style. Any ICU failure
 * returns an empty QString, and equal dates come out as zero seconds.
 */
#include "Main/RelativeTime.h"

#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace drovane::RelativeTime {

namespace {

icu::Locale localeNamed(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(name.c_str());
}

icu::TimeZone* timeZoneNamed(const std::string& id) {
    if (id.empty()) return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id));
}

// UDate counts milliseconds since the epoch.
UDate toUDate(Timestamp seconds) { return seconds * 1000.0; }

}  // namespace

QString text(Timestamp date, Timestamp now, Style style, const std::string& localeName, const std::string& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeNamed(localeName);
    // This createInstance overload adopts the TimeZone pointer, so the calendar owns and frees it.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(timeZoneNamed(timeZone), locale, status));
    if (U_FAILURE(status)) return {};
    calendar->setTime(toUDate(now), status);
    // fieldDifference moves the calendar on by what it counted, so each unit counts only what the larger ones left.
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DAY_OF_MONTH, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& candidate : units) {
        // The sign follows date minus now: a date before now gives a negative count. Example: now
        // 10:00, date 8:30 the same day gives 0 years, months, weeks and days, then −1 hour, which
        // is worded as an hour ago; the 30 minutes are dropped.
        const int32_t difference = calendar->fieldDifference(toUDate(date), candidate.field, status);
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            offset = difference;
            unit = candidate.unit;
            break;
        }
    }
    const bool named = style == Style::named;
    // A null number format lets the formatter use the locale's own.
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, named ? UDAT_STYLE_LONG : UDAT_STYLE_NARROW,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // format() may choose a word such as "yesterday" for −1 day, while formatNumeric() always
    // keeps the number.
    if (named)
        formatter.format(offset, unit, text, status);
    else
        formatter.formatNumeric(offset, unit, text, status);
    if (U_FAILURE(status)) return {};
    // UnicodeString holds UTF-16 just as QString does, so the buffer is copied over without
    // conversion.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace drovane::RelativeTime
