#include "Support/VaultFixtures.h"

#include "Model/Timestamp.h"

namespace drovane::test {

KDFParams fastKDFParams() {
    KDFParams params = KDFParams::fresh();
    params.memoryKiB = 8;
    params.iterations = 1;
    return params;
}

SecureBytes password(const std::string& text) { return SecureBytes::fromUTF8(text); }

std::shared_ptr<VaultStore> makeVault(const std::filesystem::path& folder, const UUID& deviceID,
                                      const std::string& masterPassword) {
    return VaultStore::create(folder, password(masterPassword), fastKDFParams(), deviceID);
}

ItemOverview loginOverview(const std::string& title, const UUID& id) {
    Timestamp t = now();
    return ItemOverview(id, ItemType::login, title, "alice@example.com", {"https://" + title + ".example.com"}, {},
                        {}, std::nullopt, false, t, t);
}

ItemDetails loginDetails(const std::string& password, const std::string& notes) {
    ItemFields fields{{"password", password}};
    if (!notes.empty()) fields["notes"] = notes;
    return ItemDetails(std::move(fields), {});
}

}  // namespace drovane::test
