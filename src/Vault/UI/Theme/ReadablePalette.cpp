#include "UI/Theme/ReadablePalette.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <initializer_list>
#include <optional>

#include "UI/Theme/Theme.h"

namespace drovane::ReadablePalette {
namespace {

constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};

// The desktop's highlight, everything the program derives from it, and the fill the program put in its place.
struct Highlight {
    QColor desktop;
    QColor fill;
    // The application palette held the desktop's highlight as its own (set by the desktop, the program or a test
    // rather than taken from the theme): a change of the theme leaves it, as Qt keeps an application's own roles.
    bool palettesOwn = false;
};
std::optional<Highlight> highlight;
// While followTheme() has the theme's colours put back: the highlight in the palette is then the theme's, even where
// it happens to equal the fill set here.
bool readingTheme = false;

// The bits of a palette's resolve mask that say `roles`, in the groups set here, are the palette's own.
QPalette::ResolveMask bitsOf(std::initializer_list<QPalette::ColorRole> roles) {
    QPalette marked;
    marked.setResolveMask(0);
    for (const QPalette::ColorGroup group : groups)
        for (const QPalette::ColorRole role : roles) marked.setColor(group, role, Qt::black);
    return marked.resolveMask();
}

// Every pass starts from the desktop's highlight as it was brought, never from the program's own fill: the highlight
// in the palette stands for the desktop's it replaced while it is the fill set here, and is the desktop's new one
// otherwise. So each pass gives what a fresh start in the same palette gives, after any sequence of changes.
void apply() {
    const QPalette palette = QApplication::palette();
    const QColor current = palette.color(QPalette::Active, QPalette::Highlight);
    if (!highlight || readingTheme || current != highlight->fill) {
        const bool own = (palette.resolveMask() & bitsOf({QPalette::Highlight})) != 0;
        highlight = Highlight{current, current, own && !readingTheme};
        readingTheme = false;
    }
    const Theme::SolidFill solid = Theme::accentSolid(highlight->desktop);
    highlight->fill = solid.fill;
    QPalette readable = palette;
    for (const QPalette::ColorGroup group : groups) {
        readable.setColor(group, QPalette::Highlight, solid.fill);
        readable.setColor(group, QPalette::HighlightedText, solid.text);
        readable.setColor(group, QPalette::PlaceholderText, Theme::tertiary());
    }
    // Setting the palette is itself a change of it: a palette that already reads ends the round.
    if (readable != palette) QApplication::setPalette(readable);
}

// The desktop's theme changed (its accent, light or dark). Where the highlight came from the theme, the roles set here
// would hide the theme's new colours, since an application palette's own roles win over the theme's: they go back to
// the theme's for the next pass to read. A highlight the palette holds as its own stays; the desktop that set it sets
// a new one itself.
void followTheme() {
    if (!highlight || highlight->palettesOwn) return;
    QPalette palette = QApplication::palette();
    const QPalette::ResolveMask ours =
        bitsOf({QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText});
    if (!(palette.resolveMask() & ours)) return;
    palette.setResolveMask(palette.resolveMask() & ~ours);
    readingTheme = true;
    QApplication::setPalette(palette);
    if (readingTheme) apply();  // the palette was already the theme's: no change came to pass it on
}

class Watcher : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) apply();
        if (event->type() == QEvent::ThemeChange) followTheme();
        return false;
    }
};

}  // namespace

void install() {
    static const bool installed = [] {
        qApp->installEventFilter(new Watcher(qApp));
        apply();
        return true;
    }();
    (void)installed;
}

QColor desktopAccent() {
    return highlight ? highlight->desktop : QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

}  // namespace drovane::ReadablePalette
