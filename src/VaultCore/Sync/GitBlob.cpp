#include "Sync/GitBlob.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace drovane::GitBlob {

std::string sha(ByteView data) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The header goes into the running hash on its own; it is never joined to the data in memory.
    const std::string header = "blob " + std::to_string(data.size());
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 over memory fails only when the library cannot allocate.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), header.c_str(), header.size() + 1) != 1 ||  // with the zero byte
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::bad_alloc();
    return hexEncode(ByteView(digest, length));
}

}  // namespace drovane::GitBlob
