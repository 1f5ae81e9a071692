// What writing a tree that holds a secret as JSON text leaves in memory: nothing but the text handed back. The text
// grows as it is written, and the writer escapes each string in a buffer of its own; every block the text grows out
// of, and that buffer, are wiped before they go. The writing runs on a thread of its own, which waits for the search
// to end: its stack is searched too (the test's own thread's is not), and the blocks it freed stay in its cache.
// The allocator runs as in the program: freed blocks are filled (M_PERTURB) and glibc's per-thread cache stays on,
// keeping its small blocks unfilled until they are reused, so a buffer freed without being wiped shows.

#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Model/JSONCoding.h"
#include "Model/SecretJSON.h"
#include "Support/MemoryScan.h"

namespace drovane {
namespace {

using JSON = JSONCoding::JSON;

// The secrets come from the program's constants (not searched) and are searched by their last 12 characters, which
// lie past the bytes the allocator writes into a freed block and need no escaping. The tests are told apart by the
// secrets' names: test parameters are printed into memory the test framework keeps.
constexpr struct {
    const char* name;
    std::string_view text;
} secrets[] = {
    {"Plain", "password-JSONCANARY-Wm4Rt8Yq2Zx6"},
    // Characters the writer escapes or passes on as they are, before the part searched.
    {"Escaped", "p\"a\\s\ns\u00e9-w\x01ord-JSONCANARY-Hk3Jc6Bs1Ny5"},
};
constexpr size_t tailLength = 12;

std::vector<std::string> traces(std::string_view secret) {
    std::vector<std::string> found;
    for (const std::string& place : test::findInMemory(test::tailOf(secret, tailLength))) found.push_back(place);
    return found;
}

// A login's details as the vault writes them: the secret among other members, with more text after it than before,
// so that the text grows past it several times over; and once more as the last text written, an earlier value.
JSON detailsWith(std::string_view secret) {
    JSON details = JSON::object();
    details["fields"] = JSON::object();
    details["fields"]["notes"] = std::string(300, 'n');
    details["fields"]["password"] = std::string(secret);
    details["fields"]["username"] = "ada";
    details["history"] = JSON::array();
    for (int i = 0; i < 8; ++i) details["history"].push_back({{"field", "password"}, {"value", std::string(40, 'h')}});
    details["history"].push_back({{"field", "password"}});
    details["history"].back()["value"] = std::string(secret);
    return details;
}

// Whether `text` holds the end of `secret`, read where it lies.
bool holdsTail(ByteView text, std::string_view secret) {
    return std::string_view(reinterpret_cast<const char*>(text.data()), text.size())
               .find(test::tailOf(secret, tailLength)) != std::string_view::npos;
}

struct Writer {
    const char* name;
    // The text written, checked to hold the secret, then dropped with its copy wiped.
    std::function<void(const JSON& tree, std::string_view secret)> writeAndDrop;
};

const Writer writers[] = {
    {"JSONCoding::encode",
     [](const JSON& tree, std::string_view secret) {
         Bytes text = JSONCoding::encode(tree);
         EXPECT_TRUE(holdsTail(text, secret));
         wipe(text);
     }},
    {"SecretJSON::encode",
     [](const JSON& tree, std::string_view secret) {
         SecureBytes text = SecretJSON::encode(tree);
         EXPECT_TRUE(holdsTail(text.view(), secret));
     }},
};

class JSONMemory : public testing::TestWithParam<std::tuple<size_t, size_t>> {
  protected:
    void SetUp() override { ::mallopt(M_PERTURB, 0xa5); }  // the program's setting (MemoryHardening)
};

TEST_P(JSONMemory, WritingATreeLeavesNoCopyOfItsSecretBehind) {
    const Writer& writer = writers[std::get<0>(GetParam())];
    const std::string_view secret = secrets[std::get<1>(GetParam())].text;
    // The secret with another end: the same characters to escape, which take the writer down the same paths.
    const std::string decoy = std::string(secret.substr(0, secret.size() - tailLength)) + std::string(tailLength, 'd');
    std::binary_semaphore written(0), searched(0);
    std::thread writing([&] {
        // A round with a decoy first, so that every function a round calls is bound by the time the secret's runs:
        // the loader saves the vector registers, with the text they last copied, on the stack as it binds one. Each
        // round waits for its search, since a thread that ends hands its cached blocks back to be filled.
        for (const std::string_view text : {std::string_view(decoy), secret}) {
            JSON tree = detailsWith(text);
            writer.writeAndDrop(tree, text);
            JSONCoding::wipeStrings(tree);
            written.release();
            searched.acquire();
        }
    });
    written.acquire();
    searched.release();
    written.acquire();
    const std::vector<std::string> found = traces(secret);
    searched.release();
    writing.join();
    EXPECT_EQ(found, std::vector<std::string>()) << writer.name;
}

INSTANTIATE_TEST_SUITE_P(WritersAndSecrets, JSONMemory,
                         testing::Combine(testing::Range<size_t>(0, std::size(writers)),
                                          testing::Range<size_t>(0, std::size(secrets))),
                         [](const testing::TestParamInfo<JSONMemory::ParamType>& info) {
                             const std::string writer = writers[std::get<0>(info.param)].name;
                             return writer.substr(0, writer.find(':')) + secrets[std::get<1>(info.param)].name;
                         });

}  // namespace
}  // namespace drovane
