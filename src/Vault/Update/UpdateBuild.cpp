/*
 * Answers the build's update key and version from configure-time macros, with "0" when the version
 * does not parse.
 */
#include "Update/UpdateBuild.h"

#include "Update/UpdateBuildConstants.h"

namespace drovane::UpdateBuild {

std::string_view publicKey() { return DROVANE_UPDATE_PUBLIC_KEY; }

AppVersion version() {
    if (auto parsed = AppVersion::parse(DROVANE_BUILD_VERSION)) return *parsed;
    return *AppVersion::parse("0");
}

HTTPSession::Options network() { return {}; }

}  // namespace drovane::UpdateBuild
