/*
 * Formats the item page's dates through ICU. Each text function asks the locale's pattern
 * generator for its best pattern for a skeleton of fields, builds a SimpleDateFormat from that
 * pattern, sets the named or default time zone and formats. Locale and zone are resolved again on
 * every call, so calls share no state.
 */
#include "UI/ItemDetail/ItemDates.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

#include "Main/RelativeTime.h"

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
    // ICU's buffer and QChar are both UTF-16, so the code units copy straight across, counted by
    // length().
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// UDate counts milliseconds, so the value is scaled by 1000: 90 becomes 90000.0.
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
    // A failed getBestPattern leaves status failed, so this check also catches it; both failures
    // give an empty string.
    if (U_FAILURE(status)) return {};
    // The formatter takes ownership of the zone, hence release().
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
    // "j" takes the locale's own hour cycle, adding an AM/PM marker where it has one.
    return formatted(date, "yMMMdjmm", locale, timeZone);
}

QString secondText(Timestamp date, const std::string& locale, const std::string& timeZone) {
    return formatted(date, "yMMMdjmmss", locale, timeZone);
}

QString relativeText(Timestamp date, Timestamp now, const std::string& locale, const std::string& timeZone) {
    return RelativeTime::text(date, now, RelativeTime::Style::named, locale, timeZone);
}

}  // namespace drovane::ItemDates
