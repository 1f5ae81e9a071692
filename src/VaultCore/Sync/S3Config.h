#pragma once
// Where an S3 store keeps a vault: the service address, region, bucket, key prefix and access key ID. The secret
// access key is not part of it: it is kept apart among this computer's secrets and handed to S3Store.

#include <string>

#include "Model/JSONCoding.h"

namespace drovane {

struct S3Config {
    std::string endpoint;  // scheme, host, optional port and optional base path
    std::string region;    // signature scope region
    std::string bucket;
    std::string prefix;  // key prefix of the vault inside the bucket: empty or ending in "/"
    std::string accessKeyID;

    S3Config() = default;
    // Normalises the form fields: the endpoint without surrounding white space and line breaks; region, bucket and
    // access key ID without surrounding blanks, an empty region becoming "us-east-1"; the prefix without leading and
    // trailing "/" and spaces, followed by one "/" when anything is left.
    S3Config(std::string_view endpoint, std::string_view region, std::string_view bucket, std::string_view prefix,
             std::string_view accessKeyID);

    static constexpr const char* defaultRegion = "us-east-1";

    // Exactly the five keys "endpoint", "region", "bucket", "prefix", "accessKeyID", as strings. Decoding takes
    // the values as they stand (no normalising) and throws JSONCoding::Error when one is missing or not a string.
    JSONCoding::JSON toJSON() const;
    static S3Config fromJSON(const JSONCoding::JSON& json);

    bool operator==(const S3Config&) const = default;
};

}  // namespace drovane
