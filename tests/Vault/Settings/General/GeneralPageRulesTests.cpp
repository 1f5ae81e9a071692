/*
 * Checks GeneralPageRules, the layout and text rules behind the general settings page: the page
 * height for each combination of switches, the values and subtitles of the delay menus, the
 * version row's text, and the fixed notes. No widgets are built; every expectation compares
 * returned numbers or strings.
 */
#include <gtest/gtest.h>

#include "Settings/GeneralPageRules.h"

namespace drovane {
namespace {

using GeneralPageRules::Switches;

struct HeightCase {
    Switches switches;
    int height;
};

TEST(GeneralPageRules, HeightFollowsEverySwitch) {
    // autoType, updatesSetUp, hotKey, hotKeyConflict
    const HeightCase cases[] = {
        {{false, false, false, false}, 290},
        {{false, false, false, true}, 290},  // a conflict needs the hot key on
        {{false, false, true, false}, 346},
        {{false, false, true, true}, 374},
        {{false, true, false, false}, 440},
        {{false, true, false, true}, 440},
        {{false, true, true, false}, 496},
        {{false, true, true, true}, 524},
        {{true, false, false, false}, 390},
        {{true, false, false, true}, 390},
        {{true, false, true, false}, 446},
        {{true, false, true, true}, 474},
        {{true, true, false, false}, 540},
        {{true, true, false, true}, 540},
        {{true, true, true, false}, 596},
        {{true, true, true, true}, 624},
        // On a Wayland desktop, the note that the shortcut and auto-type reach X11 applications only.
        {{false, false, false, false, true}, 290 + 44},
        {{true, true, true, true, true}, 624 + 44},
    };
    for (const HeightCase& c : cases) {
        const Switches& s = c.switches;
        EXPECT_EQ(GeneralPageRules::height(s), c.height + GeneralPageRules::startAtLoginRowHeight)
            << "autoType " << s.autoType << " updates " << s.updatesSetUp << " hotKey " << s.hotKey << " conflict "
            << s.hotKeyConflict << " XWayland " << s.throughXWayland;
    }
}

TEST(GeneralPageRules, DelayMenusOfferTheirValuesInOrder) {
    std::vector<int64_t> lock, clipboard;
    for (const auto& choice : GeneralPageRules::lockAfterChoices()) lock.push_back(choice.value);
    for (const auto& choice : GeneralPageRules::clearClipboardChoices()) clipboard.push_back(choice.value);
    // Both lists end with 0, the choice that switches the safeguard off; the values before it
    // rise.
    EXPECT_EQ(lock, (std::vector<int64_t>{1, 5, 10, 30, 0}));
    EXPECT_EQ(clipboard, (std::vector<int64_t>{15, 30, 60, 0}));
    // Only the choices that switch a safeguard off say so on a second line.
    EXPECT_EQ(GeneralPageRules::lockAfterChoices().back().subtitle, QStringLiteral("No idle timer"));
    EXPECT_EQ(GeneralPageRules::clearClipboardChoices().back().subtitle, QStringLiteral("Not recommended"));
    EXPECT_FALSE(GeneralPageRules::lockAfterChoices().front().subtitle.has_value());
}

TEST(GeneralPageRules, VersionRowShowsTheManagersMessageElseTheVersion) {
    // Parsing drops the leading v and the leading zero, so v1.02.0 shows as 1.2.0.
    const AppVersion version = *AppVersion::parse("v1.02.0");
    EXPECT_EQ(GeneralPageRules::versionLabel(std::nullopt, version), QStringLiteral("Version 1.2.0"));
    // When a message is given, it replaces the version text entirely.
    EXPECT_EQ(GeneralPageRules::versionLabel(QStringLiteral("Drovane is up to date."), version),
              QStringLiteral("Drovane is up to date."));
}

TEST(GeneralPageRules, UpdatesNoteNamesTheUpdateServersHost) {
    EXPECT_EQ(GeneralPageRules::updatesNote(),
              QStringLiteral("Drovane contacts updates.qorvanti.com only to look for a newer release. Updates are "
                             "verified with a signature before they are installed."));
}

TEST(GeneralPageRules, AutoTypeNoteSaysWhatTypingNeedsOnlyWhereItIsMissing) {
    const QString need = QStringLiteral("Log in to an X11 session.");
    // When the need is met, the note leaves it out; when it is missing, it is appended after one
    // space.
    EXPECT_FALSE(GeneralPageRules::autoTypeNote(true, need).contains(need));
    EXPECT_TRUE(GeneralPageRules::autoTypeNote(false, need).endsWith(QStringLiteral(" ") + need));
}

}  // namespace
}  // namespace drovane
