/*
 * Loads the bundled SVG icon once, on first use, and shares it.
 */
#include "UI/Icons/AppIcon.h"

namespace drovane::AppIcon {

const QIcon& icon() {
    static const QIcon shared(QStringLiteral(":/icons/drovane.svg"));
    return shared;
}

}  // namespace drovane::AppIcon
