/*
 * Normalises the S3 form fields on construction and converts the configuration to and from JSON,
 * where decoding keeps the stored values as they are.
 */
#include "Sync/S3Config.h"

#include "Unicode.h"

namespace drovane {

namespace {

bool isSlashOrSpace(char32_t c) { return c == U'/' || c == U' '; }

}  // namespace

S3Config::S3Config(std::string_view endpoint, std::string_view region, std::string_view bucket, std::string_view prefix,
                   std::string_view accessKeyID)
    : endpoint(Unicode::trimmed(endpoint, Unicode::isWhiteSpace)),
      region(Unicode::trimmed(region, Unicode::isBlank)),
      bucket(Unicode::trimmed(bucket, Unicode::isBlank)),
      prefix(Unicode::trimmed(prefix, isSlashOrSpace)),
      accessKeyID(Unicode::trimmed(accessKeyID, Unicode::isBlank)) {
    // The default is applied after trimming, so a region made only of blanks also becomes
    // "us-east-1".
    if (this->region.empty()) this->region = defaultRegion;
    // Trimming removed every leading and trailing "/" and space, so " /vaults/a/ " becomes
    // "vaults/a" and then "vaults/a/"; a prefix of only slashes stays empty.
    if (!this->prefix.empty()) this->prefix += '/';
}

JSONCoding::JSON S3Config::toJSON() const {
    return {{"endpoint", endpoint},
            {"region", region},
            {"bucket", bucket},
            {"prefix", prefix},
            {"accessKeyID", accessKeyID}};
}

S3Config S3Config::fromJSON(const JSONCoding::JSON& json) {
    using JSONCoding::required;
    S3Config config;
    config.endpoint = JSONCoding::toString(required(json, "endpoint"));
    config.region = JSONCoding::toString(required(json, "region"));
    config.bucket = JSONCoding::toString(required(json, "bucket"));
    config.prefix = JSONCoding::toString(required(json, "prefix"));
    config.accessKeyID = JSONCoding::toString(required(json, "accessKeyID"));
    return config;
}

}  // namespace drovane
