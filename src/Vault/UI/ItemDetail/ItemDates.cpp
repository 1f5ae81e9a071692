#include "UI/ItemDetail/ItemDates.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace drovane::ItemDates {

namespace {

icu::Locale localeNamed(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(name.c_str());
}

std::unique_ptr<icu::TimeZone> timeZoneNamed(const std::string& id) {
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate toUDate(Timestamp seconds) { return seconds * 1000.0; }

// The locale's own pattern for the fields of `skeleton`.
QString formatted(Timestamp date, const char* skeleton, const std::string& localeName, const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeNamed(localeName);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(timeZoneNamed(zone).release());
    icu::UnicodeString text;
    format.format(toUDate(date), text);
    return toQString(text);
}

}  // namespace

QString dayText(Timestamp date, const std::string& locale, const std::string& timeZone) {
    return formatted(date, "yMMMd", locale, timeZone);
}

QString minuteText(Timestamp date, const std::string& locale, const std::string& timeZone) {
    return formatted(date, "yMMMdjmm", locale, timeZone);
}

QString relativeText(Timestamp date, Timestamp now, const std::string& localeName, const std::string& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeNamed(localeName);
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(timeZoneNamed(timeZone).release(), locale, status));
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
        const int32_t difference = calendar->fieldDifference(toUDate(date), candidate.field, status);
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            offset = difference;
            unit = candidate.unit;
            break;
        }
    }
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    if (U_FAILURE(status)) return {};
    return toQString(text);
}

}  // namespace drovane::ItemDates
