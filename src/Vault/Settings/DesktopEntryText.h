#pragma once
// Reading the desktop-entry files the program writes for the desktop (the start-at-login entry, the menu entry) when
// they are found again, perhaps changed by the user or another program. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace drovane::DesktopEntryText {

// The value of `key` in the [Desktop Entry] group of `entry`, blanks around the key and the value dropped (as the
// format says); comments and other groups are skipped. The first such line counts; nullopt when there is none.
std::optional<std::string> valueOf(std::string_view entry, std::string_view key);

}  // namespace drovane::DesktopEntryText
