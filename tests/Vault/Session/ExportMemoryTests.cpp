// What an export leaves in memory once the vault is locked: nothing of the passwords, authenticator keys and notes
// it wrote. The allocator runs as in the program: freed blocks are filled (M_PERTURB), while glibc's per-thread cache
// keeps its small blocks unfilled until they are reused, so a buffer freed without being wiped shows up as surely as
// a copy something still holds.

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "SessionRig.h"
#include "Support/MemoryScan.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"

namespace drovane::test {
namespace {

// The canaries come from the program's constants (not searched) and are searched by their last 12 characters,
// which lie past the bytes the allocator writes into a freed block.
constexpr char password[] = "export-canary-password-Wq4Zr8Tn2Lp6";
constexpr char authenticatorKey[] = "JBSWY3DPEHPK3PXPEXPORTCANARYQ9XV";
constexpr char notes[] = "export-canary-notes-Bv5Mk1Hs7Jd3";

std::vector<std::string> traces() {
    std::vector<std::string> found;
    for (const char* canary : {password, authenticatorKey, notes})
        for (const std::string& place : findInMemory(tailOf(canary, 12)))
            found.push_back(std::string(canary) + " at " + place);
    return found;
}

TEST(ExportMemoryTest, AnExportLeavesNoSecretInTheProcessAfterALock) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    // Enough items that the document outgrows many buffers, small ones among them.
    constexpr size_t itemCount = 30;
    for (size_t i = 0; i < itemCount; ++i) {
        ItemDetails details;
        details.fields["password"] = password;
        details.fields["totpSeed"] = authenticatorKey;
        details.fields["notes"] = notes;
        ASSERT_TRUE(saved(session, loginOverview("Item " + std::to_string(i)), details));
    }
    TempDir folder;
    ASSERT_EQ(session.exportItems(folder / "export.json").written, itemCount);

    session.lock();
    ASSERT_EQ(session.state(), VaultSession::State::locked);
    EXPECT_EQ(traces(), std::vector<std::string>());
}

}  // namespace
}  // namespace drovane::test
