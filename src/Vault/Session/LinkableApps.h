#pragma once
// Which running applications the item editor offers to link to an item, and under which names: applications that
// have a desktop-file id (or window class), without this program, sorted by name ignoring case (names that compare
// equal keep the desktop's order), one entry per id.

#include <cstdint>
#include <string>
#include <vector>

#include "Session/RunningApplication.h"

namespace drovane {

struct LinkableApp {
    std::string id;    // what the item stores among its linked applications
    std::string name;  // the name to show; the id when the application has none
    bool operator==(const LinkableApp&) const = default;
};

struct LinkableApps {
    // `running` in the desktop's order; `ownProcessID` is this program's process, left out.
    static std::vector<LinkableApp> from(const std::vector<RunningApplication>& running, int64_t ownProcessID);
    // The entries of `apps` not yet in `linked`, in order: what the link menu offers.
    static std::vector<LinkableApp> offered(const std::vector<LinkableApp>& apps,
                                            const std::vector<std::string>& linked);
    // The name of a linked id: the running application's, else the id itself.
    static std::string name(const std::vector<LinkableApp>& apps, const std::string& id);
};

}  // namespace drovane
