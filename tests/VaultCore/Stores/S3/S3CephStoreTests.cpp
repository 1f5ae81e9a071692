// The S3 store against Ceph's RADOS Gateway, a real S3 server with its own reading of conditional writes: the store
// contract and the two-device scenarios, as every store runs them.

#include "Support/CephRGW.h"
#include "Support/RemoteStoreContract.h"
#include "Support/S3TestServers.h"
#include "Support/TwoDeviceScenarios.h"

namespace drovane::test {

INSTANTIATE_TEST_SUITE_P(S3, RemoteStoreContract,
                         testing::Values(RemoteStoreFactory{"CephRGW", [] { return CephRGW::shared().store(); },
                                                            false}),
                         RemoteStoreFactory::name);

DROVANE_TWO_DEVICE_SCENARIOS(CephRGW, [] {
    const std::string prefix = uniqueS3Prefix();
    return RemoteOpener([prefix](int) { return std::shared_ptr<RemoteStore>(CephRGW::shared().store(prefix)); });
});

}  // namespace drovane::test
