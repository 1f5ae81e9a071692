// The update settings of drovane-journey, the program the update journey installs in place of drovane: the same
// program, except that its update key, the update server's certificate and the server's address come from the
// environment the journey starts it in, so that it updates itself from the journey's stand-in server. Nothing a
// person installs carries this file.

#include <QStringList>
#include <cstdlib>
#include <string>

#include "Update/UpdateBuild.h"

namespace drovane::UpdateBuild {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string_view publicKey() {
    static const std::string key = variable("DROVANE_JOURNEY_UPDATE_KEY");
    return key;
}

AppVersion version() { return *AppVersion::parse(DROVANE_JOURNEY_VERSION); }

HTTPSession::Options network() {
    HTTPSession::Options options;
    options.caFile = variable("DROVANE_JOURNEY_UPDATE_CA");
    for (const QString& entry :
         QString::fromStdString(variable("DROVANE_JOURNEY_UPDATE_CONNECT_TO")).split(' ', Qt::SkipEmptyParts))
        options.connectTo.push_back(entry.toStdString());
    return options;
}

}  // namespace drovane::UpdateBuild
