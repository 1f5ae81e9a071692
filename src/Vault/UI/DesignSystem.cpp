/*
 * Runs each application-wide installer in turn, sets the window icon, and reports only whether the
 * icon font registered.
 */
#include "UI/DesignSystem.h"

#include <QApplication>

#include "Platform/Appearance.h"
#include "Platform/KeyPressTimes.h"
#include "UI/Icons/AppIcon.h"
#include "UI/Icons/IconFont.h"
#include "UI/Scrollers/RoundedScroller.h"
#include "UI/Theme/ReadableMenus.h"
#include "UI/Theme/ReadablePalette.h"
#include "UI/Tips/ToolTips.h"

namespace drovane::DesignSystem {

bool install() {
    // Called first so the shared Appearance instance exists before the installers run; its return
    // value is unused.
    Appearance::shared();
    RoundedScroller::install();
    ReadablePalette::install();
    KeyPressTimes::install();
    ReadableMenus::install();
    ToolTips::install();
    QApplication::setWindowIcon(AppIcon::icon());
    return IconFont::registerFont();
}

}  // namespace drovane::DesignSystem
