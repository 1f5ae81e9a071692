/*
 * Builds the application-wide palettes that the palette tests run under. The Breeze and
 * high-contrast schemes are copied role by role into a QPalette. The pale and red highlight
 * palettes start from appearancePalette and change only Highlight and HighlightedText. Each use
 * function installs its palette with QApplication::setPalette, so it holds for every widget until
 * another palette is applied, which is why the tests call useAppearance(false) after their loops.
 */
#include "DesktopPalettes.h"

#include <QApplication>
#include <QPalette>

#include "AppTest.h"

namespace drovane::test {

namespace {

// A colour scheme's roles, as KDE's colour schemes write them and its platform theme hands them to Qt.
struct Scheme {
    // Brace initialisers below fill these fields by position, so reordering them would silently
    // give every scheme the wrong role colours.
    QColor window, windowText, view, viewText, alternate, button, buttonText, selection, selectionText, inactiveText;
};

// Breeze and Breeze Dark, from their .colors files ([Colors:Window], [Colors:View], [Colors:Button],
// [Colors:Selection]; ForegroundInactive becomes the placeholder colour).
const Scheme breezeLight{{239, 240, 241}, {35, 38, 41}, {255, 255, 255}, {35, 38, 41},    {247, 247, 247},
                         {239, 240, 241}, {35, 38, 41}, {61, 174, 233},  {255, 255, 255}, {112, 125, 138}};
const Scheme breezeDark{{49, 54, 59}, {239, 240, 241}, {35, 38, 41},   {239, 240, 241}, {49, 54, 59},
                        {49, 54, 59}, {239, 240, 241}, {61, 174, 233}, {239, 240, 241}, {161, 169, 177}};

// Every role is set in all three colour groups, so a window that loses focus paints exactly as
// when active.
QPalette schemePalette(const Scheme& scheme) {
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, scheme.window);
        palette.setColor(group, QPalette::WindowText, scheme.windowText);
        palette.setColor(group, QPalette::Base, scheme.view);
        palette.setColor(group, QPalette::Text, scheme.viewText);
        palette.setColor(group, QPalette::AlternateBase, scheme.alternate);
        palette.setColor(group, QPalette::Button, scheme.button);
        palette.setColor(group, QPalette::ButtonText, scheme.buttonText);
        palette.setColor(group, QPalette::Highlight, scheme.selection);
        palette.setColor(group, QPalette::HighlightedText, scheme.selectionText);
        // Placeholders take the scheme's inactive foreground, for example 112, 125, 138 on
        // Breeze's white view.
        palette.setColor(group, QPalette::PlaceholderText, scheme.inactiveText);
        palette.setColor(group, QPalette::ToolTipBase, scheme.view);
        palette.setColor(group, QPalette::ToolTipText, scheme.viewText);
    }
    // This must come after the loop, which has just set the Disabled text roles to the normal text
    // colours; swapping the order would leave disabled text as dark as enabled text.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, scheme.inactiveText);
    return palette;
}

}  // namespace

// Windows' "High Contrast White": black on white, white on a deep purple selection, a dark red for inactive text.
const Scheme highContrast{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0},       {255, 255, 255},
                          {255, 255, 255}, {0, 0, 0}, {55, 0, 110},    {255, 255, 255}, {96, 0, 0}};

QPalette breezePalette(bool dark) { return schemePalette(dark ? breezeDark : breezeLight); }

QPalette highContrastPalette() { return schemePalette(highContrast); }

// setColor without a colour group sets the role in every group, so the red highlight also shows in
// inactive windows.
QPalette redHighlightDarkPalette() {
    QPalette palette = appearancePalette(true);
    palette.setColor(QPalette::Highlight, redHighlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QPalette paleHighlightPalette(bool dark) {
    QPalette palette = appearancePalette(dark);
    palette.setColor(QPalette::Highlight, paleHighlight);
    // Black text is paired with the pale highlight, where white text would not read.
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

void useBreeze(bool dark) { QApplication::setPalette(breezePalette(dark)); }
void useHighContrast() { QApplication::setPalette(highContrastPalette()); }
void useRedHighlightDark() { QApplication::setPalette(redHighlightDarkPalette()); }
void usePaleHighlight(bool dark) { QApplication::setPalette(paleHighlightPalette(dark)); }

// Each entry is a name used in trace messages and render file names, a dark flag and the function
// that installs the palette; the tests visit them in this order.
std::vector<DesktopPalette> desktopPalettes() {
    return {
        {QStringLiteral("light"), false, [] { useAppearance(false); }},
        {QStringLiteral("dark"), true, [] { useAppearance(true); }},
        {QStringLiteral("breeze-light"), false, [] { useBreeze(false); }},
        {QStringLiteral("breeze-dark"), true, [] { useBreeze(true); }},
        {QStringLiteral("pale-highlight-light"), false, [] { usePaleHighlight(false); }},
        {QStringLiteral("pale-highlight-dark"), true, [] { usePaleHighlight(true); }},
        {QStringLiteral("high-contrast"), false, [] { useHighContrast(); }},
        {QStringLiteral("red-highlight-dark"), true, [] { useRedHighlightDark(); }},
    };
}

// A subset that leaves out the plain light, plain dark and pale dark highlight palettes.
std::vector<DesktopPalette> fiveDesktopPalettes() {
    return {
        {QStringLiteral("breeze-light"), false, [] { useBreeze(false); }},
        {QStringLiteral("breeze-dark"), true, [] { useBreeze(true); }},
        {QStringLiteral("pale-highlight-light"), false, [] { usePaleHighlight(false); }},
        {QStringLiteral("high-contrast"), false, [] { useHighContrast(); }},
        {QStringLiteral("red-highlight-dark"), true, [] { useRedHighlightDark(); }},
    };
}

}  // namespace drovane::test
