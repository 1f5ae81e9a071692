#pragma once
// The palettes desktops bring, beyond the tests' plain light and dark ones (useAppearance): KDE's Breeze and Breeze
// Dark with the colours of their colour schemes, and a plain palette under a pale yellow highlight a person may
// choose. Each replaces the application palette, as the desktop's theme would.

#include <QColor>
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

// The tests' plain light and dark palettes, Breeze, Breeze Dark, and the plain light and dark ones under the pale
// highlight.
std::vector<DesktopPalette> desktopPalettes();

void useBreeze(bool dark);
void usePaleHighlight(bool dark);

}  // namespace drovane::test
