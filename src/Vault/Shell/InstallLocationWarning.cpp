// The launch's warning for a program that runs from a temporary place (Shell/InstallLocation.h). Apart from the rule
// in InstallLocation.cpp, which needs QtCore only, so that drovane-place can be built from the rule alone.

#include "Platform/InstallLayout.h"
#include "Shell/InstallLocation.h"

namespace drovane::InstallLocation {

std::optional<Warning> warningFor(const std::filesystem::path& executable, const Surroundings& surroundings) {
    const Place place = placeOf(executable, surroundings);
    if (place == Place::kept) return std::nullopt;
    Warning warning;
    warning.message = QStringLiteral("Move Drovane to a permanent folder first");
    warning.informativeText =
        QStringLiteral("Drovane is running from ") +
        (place == Place::removableDisk ? QStringLiteral("a removable or read-only disk")
                                       : QStringLiteral("a temporary location")) +
        QStringLiteral(
            ". Move its folder to one you keep, such as ~/.local/opt/drovane, and open it from there. Your "
            "vault is not affected.");
    const std::optional<InstallLayout> layout = InstallLayout::containing(executable);
    warning.shown = layout ? layout->folder() : executable;
    return warning;
}

}  // namespace drovane::InstallLocation
