#include "Session/UnlockForm.h"

#include <QTextBoundaryFinder>

namespace drovane::UnlockForm {

namespace {

// The regional indicator whose two UTF-16 units start at `at`, if one does.
bool regionalIndicatorAt(const QString& text, qsizetype at) {
    if (at < 0 || at + 1 >= text.size() || !text[at].isHighSurrogate() || !text[at + 1].isLowSurrogate()) return false;
    const char32_t c = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

int characterCount(const QString& text) {
    // Qt's grapheme finder pairs the regional indicators of flags wrongly when they follow an emoji joined by
    // zero-width joiners, so within a run of them the breaks are counted here: one after every second indicator.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at != -1; at = boundaries.toNextBoundary())
        if (!(regionalIndicatorAt(text, at - 2) && regionalIndicatorAt(text, at))) ++count;
    for (qsizetype at = 0; at < text.size(); ++at) {
        int run = 0;
        for (; regionalIndicatorAt(text, at); at += 2) ++run;
        if (run > 1) count += (run - 1) / 2;
    }
    return count;
}

bool matches(const QString& password, const QString& confirm) {
    return password == confirm ||
           password.normalized(QString::NormalizationForm_C) == confirm.normalized(QString::NormalizationForm_C);
}

bool valid(Face face, const QString& password, const QString& confirm) {
    if (face == Face::lock) return !password.isEmpty();
    return characterCount(password) >= minimumLength && matches(password, confirm);
}

QString createHint(const QString& password, const QString& confirm) {
    if (password.isEmpty()) return QStringLiteral("At least 8 characters. Use the eye to check what you typed.");
    if (const int count = characterCount(password); count < minimumLength)
        return QStringLiteral("Too short: %1 of 8 characters.").arg(count);
    if (!confirm.isEmpty() && !matches(password, confirm)) return QStringLiteral("The two passwords do not match.");
    if (!confirm.isEmpty()) return QStringLiteral("Looks good.");
    return QStringLiteral("Type it again to confirm.");
}

bool createHintIsProblem(const QString& password, const QString& confirm) {
    if (!password.isEmpty() && characterCount(password) < minimumLength) return true;
    return !confirm.isEmpty() && !matches(password, confirm);
}

}  // namespace drovane::UnlockForm
