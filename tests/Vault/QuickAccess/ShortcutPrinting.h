#pragma once
// How GoogleTest prints a Shortcut in a failure message.

#include <ostream>

#include "QuickAccess/Shortcut.h"

namespace drovane {

inline void PrintTo(const Shortcut& shortcut, std::ostream* out) {
    *out << "{0x" << std::hex << shortcut.keyCode << ", 0x" << shortcut.modifiers << std::dec << ", \""
         << shortcut.label.toStdString() << "\"}";
}

}  // namespace drovane
