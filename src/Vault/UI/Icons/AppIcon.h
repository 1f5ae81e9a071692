#pragma once
// The application's icon: the design system's tile in the login blue with the brand shield and lock glyphs, kept as
// a scalable picture among the program's resources. The windows (through the application's window icon, set by
// DesignSystem::install), the tray item and the heads-up display all show it. Main thread only.

#include <QIcon>

namespace drovane::AppIcon {

// The icon, drawn at whatever size is asked of it.
const QIcon& icon();

}  // namespace drovane::AppIcon
