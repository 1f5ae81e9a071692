#pragma once
// Vaults for tests: cheap Argon2id parameters and realistic items.

#include <filesystem>
#include <memory>
#include <string>

#include "Crypto/KDFParams.h"
#include "Crypto/SecureBytes.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Store/VaultStore.h"

namespace drovane::test {

// Argon2id with the smallest memory and one pass: fast enough for hundreds of vaults in a test run.
KDFParams fastKDFParams();
SecureBytes password(const std::string& text = "correct horse battery staple");
std::shared_ptr<VaultStore> makeVault(const std::filesystem::path& folder, const UUID& deviceID = UUID::random(),
                                      const std::string& masterPassword = "correct horse battery staple");
// A login with the given title and password field.
ItemOverview loginOverview(const std::string& title, const UUID& id = UUID::random());
ItemDetails loginDetails(const std::string& password, const std::string& notes = "");
// Changes one byte inside the details box of the item file `itemFile`, as damage on the disk may: its overview still
// reads, its details no longer open. Throws std::logic_error for a file without details.
void damageDetails(const std::filesystem::path& itemFile);

}  // namespace drovane::test
