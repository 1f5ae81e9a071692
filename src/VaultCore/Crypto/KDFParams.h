#pragma once
// The Argon2id parameters of a password key slot, stored in the vault header.
// JSON form: {"iterations", "memoryKiB", "parallelism" (unsigned 32-bit integers), "salt" (Base64)}; all four are
// required when reading, other members are ignored, and no ranges are checked here (KDF::deriveKEK does that).

#include <cstddef>
#include <cstdint>

#include "Bytes.h"
#include "Model/JSONCoding.h"

namespace drovane {

struct KDFParams {
    static constexpr size_t saltBytes = 16;
    static constexpr uint32_t defaultMemoryKiB = 262144;  // 256 MiB
    static constexpr uint32_t defaultIterations = 3;
    static constexpr uint32_t defaultParallelism = 1;

    uint32_t memoryKiB = defaultMemoryKiB;
    uint32_t iterations = defaultIterations;
    uint32_t parallelism = defaultParallelism;
    Bytes salt;

    // The default costs with a new random 16-byte salt; used for every new password slot.
    static KDFParams fresh();

    JSONCoding::JSON toJSON() const;
    // Throws JSONCoding::Error for a missing member, a wrong type or a number outside unsigned 32 bits.
    static KDFParams fromJSON(const JSONCoding::JSON& json);

    bool operator==(const KDFParams&) const = default;
};

}  // namespace drovane
