#pragma once
// Certificates that tests make for their own TLS servers, so that no test needs a real server's.

#include <filesystem>
#include <string>
#include <vector>

namespace drovane::test {

// A server's certificate and private key, PEM files.
struct TLSIdentity {
    std::filesystem::path certificateFile;
    std::filesystem::path privateKeyFile;
};

// Makes, with the openssl command, a self-signed P-256 certificate valid for the DNS names (the first also the
// common name; an IPv4 address such as "127.0.0.1" is named as an address) in `folder`. The certificate is its own
// authority: a client that trusts the file accepts the server.
// Throws std::runtime_error when openssl fails.
TLSIdentity makeSelfSignedCertificate(const std::filesystem::path& folder, const std::vector<std::string>& dnsNames);

}  // namespace drovane::test
