#include "UI/Theme/ReadablePalette.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <optional>

#include "UI/Theme/Theme.h"

namespace drovane::ReadablePalette {
namespace {

// The desktop's highlight and the fill that took its place, the last time the colours were applied.
struct Applied {
    QColor accent;
    QColor fill;
};
std::optional<Applied> applied;

void apply() {
    const QPalette palette = QApplication::palette();
    const QColor accent = desktopAccent();
    const QColor fill = Theme::fillUnderWhite(accent);
    applied = Applied{accent, fill};
    QPalette readable = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        readable.setColor(group, QPalette::Highlight, fill);
        readable.setColor(group, QPalette::HighlightedText, Theme::white());
        readable.setColor(group, QPalette::PlaceholderText, Theme::tertiary());
    }
    // Setting the palette is itself a change of it: a palette that already reads ends the round.
    if (readable != palette) QApplication::setPalette(readable);
}

class Watcher : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) apply();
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
