/*
 * Counts a browser as served the first time a host it started is answered, and emits changed()
 * only then.
 */
#include "Bridge/ServedBrowsers.h"

namespace drovane {

std::optional<ServedBrowsers::Browser> ServedBrowsers::add(const std::string& executable) {
    const std::optional<Browser> browser = NativeMessagingInstaller::browserWithExecutable(executable);
    // insert() reports false for a browser already counted, so a repeat returns nullopt and emits
    // nothing.
    if (!browser || !served_.insert(*browser).second) return std::nullopt;
    emit changed();
    return browser;
}

}  // namespace drovane
