// Two computers keeping one vault in step through the S3 test server.

#include "Support/S3TestServers.h"
#include "Support/TwoDeviceScenarios.h"

namespace drovane::test {

DROVANE_TWO_DEVICE_SCENARIOS(S3, [] {
    auto server = std::make_shared<S3TestServer>();
    const std::string prefix = uniqueS3Prefix();
    return RemoteOpener([server, prefix](int) { return std::shared_ptr<RemoteStore>(server->store(prefix)); });
});

}  // namespace drovane::test
