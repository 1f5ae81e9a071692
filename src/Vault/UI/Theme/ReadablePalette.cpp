#include "UI/Theme/ReadablePalette.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <optional>

#include "UI/Theme/Theme.h"

namespace drovane::ReadablePalette {
namespace {

constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};
constexpr QPalette::ColorRole roles[] = {QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText};

// The desktop's highlight and the fill that took its place, the last time the colours were applied.
struct Applied {
    QColor accent;
    QColor fill;
};
std::optional<Applied> applied;
// Which of the roles set here the application palette held as its own before (set by the program or a test rather
// than taken from the desktop's theme): those stay when the theme changes.
QPalette::ResolveMask setBeforeUs = 0;

// The bits of the palette's resolve mask that say the roles set here are the palette's own.
QPalette::ResolveMask ourBits() {
    QPalette marked;
    marked.setResolveMask(0);
    for (const QPalette::ColorGroup group : groups)
        for (const QPalette::ColorRole role : roles) marked.setColor(group, role, Qt::black);
    return marked.resolveMask();
}

void apply() {
    const QPalette palette = QApplication::palette();
    const QColor accent = desktopAccent();
    if (!applied || palette.color(QPalette::Active, QPalette::Highlight) != applied->fill)
        setBeforeUs = palette.resolveMask() & ourBits();
    const Theme::SolidFill solid = Theme::accentSolid(accent);
    const QColor fill = solid.fill;
    applied = Applied{accent, fill};
    QPalette readable = palette;
    for (const QPalette::ColorGroup group : groups) {
        readable.setColor(group, QPalette::Highlight, fill);
        readable.setColor(group, QPalette::HighlightedText, solid.text);
        readable.setColor(group, QPalette::PlaceholderText, Theme::tertiary());
    }
    // Setting the palette is itself a change of it: a palette that already reads ends the round.
    if (readable != palette) QApplication::setPalette(readable);
}

// The desktop's theme changed (its accent, light or dark): the roles set here would hide the new colours, since an
// application palette's own roles win over the theme's. They go back to the theme's, which the round that follows
// takes as the desktop's.
void followTheme() {
    if (!applied) return;
    QPalette palette = QApplication::palette();
    const QPalette::ResolveMask dropped = ourBits() & ~setBeforeUs;
    if (!(palette.resolveMask() & dropped)) return;
    palette.setResolveMask(palette.resolveMask() & ~dropped);
    applied.reset();
    QApplication::setPalette(palette);
    apply();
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
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // Once the fill is in the palette, the desktop's colour is the one it replaced.
    return applied && highlight == applied->fill ? applied->accent : highlight;
}

}  // namespace drovane::ReadablePalette
