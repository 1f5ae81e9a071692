#include "Platform/Appearance.h"

#include <QApplication>
#include <QEvent>

#include "UI/Theme/Theme.h"

namespace drovane {

Appearance& Appearance::shared() {
    static Appearance* instance = new Appearance();
    return *instance;
}

Appearance::Appearance() { qApp->installEventFilter(this); }

bool Appearance::isDark() const { return Theme::isDark(); }

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) emit changed(isDark());
    return false;
}

}  // namespace drovane
