#pragma once
// The palettes desktops bring, beyond the tests' plain light and dark ones (useAppearance): KDE's Breeze and Breeze
// Dark with the colours of their colour schemes, a plain palette under a pale yellow highlight a person may choose,
// black on white high contrast (the colours of the "High Contrast White" theme of Windows, which desktops' high
// contrast themes follow), and a dark palette under a red highlight (Breeze's red). Each replaces the application
// palette, as the desktop's theme would.

#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>
#include <vector>

namespace drovane::test {

struct DesktopPalette {
    QString name;  // in file names of renderings: "breeze-dark"
    bool dark;
    std::function<void()> apply;
};

// Pale yellow, a highlight a desktop offers: too light to carry white, or to show as a ring on a light window.
inline const QColor paleHighlight(255, 241, 153);
// Breeze's red (its colour schemes' negative text), as a highlight: deepened to carry white, too dark to show on a
// dark window.
inline const QColor redHighlight(218, 68, 83);

// The tests' plain light and dark palettes, Breeze, Breeze Dark, the plain light and dark ones under the pale
// highlight, high contrast and the dark one under the red highlight.
std::vector<DesktopPalette> desktopPalettes();
// The five a person's desktop brings that the program is held to: Breeze, Breeze Dark, the pale highlight (light),
// high contrast, the red highlight (dark).
std::vector<DesktopPalette> fiveDesktopPalettes();

void useBreeze(bool dark);
void usePaleHighlight(bool dark);
void useHighContrast();
void useRedHighlightDark();

// The same palettes, without setting them.
QPalette breezePalette(bool dark);
QPalette paleHighlightPalette(bool dark);
QPalette highContrastPalette();
QPalette redHighlightDarkPalette();

}  // namespace drovane::test
