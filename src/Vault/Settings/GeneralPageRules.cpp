/*
 * Holds the General page's layout arithmetic, its two fixed delay menus and the texts chosen by
 * state. Nothing here keeps state between calls apart from the two menu tables, which are built on
 * first use.
 */
#include "Settings/GeneralPageRules.h"

#include <QUrl>

#include "Update/UpdateFeed.h"

namespace drovane::GeneralPageRules {

int height(const Switches& switches) {
    // Example: every switch on gives 390 + 150 + 56 + 28 + 44 + 40 = 708; every switch off gives
    // 290 + 40 = 330.
    int height = switches.autoType ? 390 : 290;
    if (switches.updatesSetUp) height += 150;
    if (switches.hotKey) height += 56;
    // The conflict room is added only with the Shortcut row, so a conflict flag without hotKey
    // adds nothing.
    if (switches.hotKey && switches.hotKeyConflict) height += 28;
    if (switches.throughXWayland) height += xwaylandNoteHeight;
    return height + startAtLoginRowHeight;
}

const std::vector<DelayChoice>& lockAfterChoices() {
    // Built once on the first call and returned by reference, so callers may keep the reference;
    // in each menu the row with value 0 comes last.
    static const std::vector<DelayChoice> choices{
        {1, QStringLiteral("1 minute"), std::nullopt},
        {5, QStringLiteral("5 minutes"), std::nullopt},
        {10, QStringLiteral("10 minutes"), std::nullopt},
        {30, QStringLiteral("30 minutes"), std::nullopt},
        {0, QStringLiteral("Sleep or screen lock"), QStringLiteral("No idle timer")},
    };
    return choices;
}

const std::vector<DelayChoice>& clearClipboardChoices() {
    static const std::vector<DelayChoice> choices{
        {15, QStringLiteral("15 seconds"), std::nullopt},
        {30, QStringLiteral("30 seconds"), std::nullopt},
        {60, QStringLiteral("60 seconds"), std::nullopt},
        {0, QStringLiteral("Never"), QStringLiteral("Not recommended")},
    };
    return choices;
}

QString versionLabel(const std::optional<QString>& message, const AppVersion& currentVersion) {
    if (message) return *message;
    return QStringLiteral("Version ") + QString::fromStdString(currentVersion.description());
}

QString updatesNote() {
    // Only the host of the feed address is named, taken from the URL by QUrl.
    const QString host = QUrl(QString::fromUtf8(UpdateFeed::url.data(), qsizetype(UpdateFeed::url.size()))).host();
    return QStringLiteral("Drovane contacts ") + host +
           QStringLiteral(
               " only to look for a newer release. Updates are verified with a signature before they are "
               "installed.");
}

QString hotKeyNotice(bool available) {
    // When `available` is false the desktop has no global hot key at all, so that text wins over
    // the conflict text.
    return available ? QStringLiteral("Another app already uses this shortcut. Record a different one.")
                     : QStringLiteral("This desktop offers no global hot key; it needs an X11 session.");
}

QString xwaylandNote() {
    return QStringLiteral(
        "On Wayland, the shortcut works only while an X11 application is in front, and auto-type types only into X11 "
        "applications.");
}

QString autoTypeStatus(bool available) {
    return available ? QStringLiteral("Typing into other apps works on this desktop")
                     : QStringLiteral("Typing into other apps needs an X11 session");
}

QString autoTypeNote(bool available, const QString& requirement) {
    const QString how = QStringLiteral(
        "Types into the field that is focused in the app in front. A program that holds the keyboard, such as a "
        "terminal's secure keyboard mode, blocks it.");
    if (available) return how;
    // The requirement is joined to the fixed explanation with a single space.
    return how + QStringLiteral(" ") + requirement;
}

}  // namespace drovane::GeneralPageRules
