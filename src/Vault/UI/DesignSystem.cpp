#include "UI/DesignSystem.h"

#include <QApplication>

#include "Platform/Appearance.h"
#include "UI/Icons/IconFont.h"

namespace drovane::DesignSystem {

bool install() {
    Appearance::shared();
    return IconFont::registerFont();
}

}  // namespace drovane::DesignSystem
