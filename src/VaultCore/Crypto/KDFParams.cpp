/*
 * Builds, writes and reads the Argon2id settings of a password slot. fromJSON reads each number
 * through toUInt32, so only values that fit in 32 unsigned bits are accepted; range checks are
 * left to KDF::deriveKEK.
 */
#include "Crypto/KDFParams.h"

#include <limits>

#include "Crypto/Sodium.h"

namespace drovane {

namespace {

uint32_t toUInt32(const JSONCoding::JSON& value, const char* name) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<uint32_t>::max())
        return static_cast<uint32_t>(value.get<uint64_t>());
    // The second test takes integers held as signed values, as long as they lie in 0...4294967295.
    // Values such as -1 or 4294967296 fail both tests and reach the throw.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() >= 0 &&
        value.get<int64_t>() <= std::numeric_limits<uint32_t>::max())
        return static_cast<uint32_t>(value.get<int64_t>());
    throw JSONCoding::Error(std::string(name) + " is not an unsigned 32-bit integer");
}

}  // namespace

KDFParams KDFParams::fresh() {
    return KDFParams{defaultMemoryKiB, defaultIterations, defaultParallelism, Sodium::randomData(saltBytes)};
}

JSONCoding::JSON KDFParams::toJSON() const {
    return JSONCoding::JSON{{"memoryKiB", memoryKiB},
                            {"iterations", iterations},
                            {"parallelism", parallelism},
                            {"salt", JSONCoding::bytes(salt)}};
}

KDFParams KDFParams::fromJSON(const JSONCoding::JSON& json) {
    KDFParams params;
    // Members are read in this order, so when several are bad the error names memoryKiB first.
    params.memoryKiB = toUInt32(JSONCoding::required(json, "memoryKiB"), "memoryKiB");
    params.iterations = toUInt32(JSONCoding::required(json, "iterations"), "iterations");
    params.parallelism = toUInt32(JSONCoding::required(json, "parallelism"), "parallelism");
    params.salt = JSONCoding::toBytes(JSONCoding::required(json, "salt"));
    return params;
}

}  // namespace drovane
