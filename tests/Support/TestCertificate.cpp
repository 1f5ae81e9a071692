/*
 * Writes a self-signed P-256 certificate and its key for test servers by running openssl, listing
 * every given name as a subjectAltName entry.
 */
#include "TestCertificate.h"

#include <arpa/inet.h>

#include <stdexcept>

#include "RunProgram.h"

namespace drovane::test {

TLSIdentity makeSelfSignedCertificate(const std::filesystem::path& folder, const std::vector<std::string>& dnsNames) {
    if (dnsNames.empty()) throw std::invalid_argument("a certificate needs a name");
    TLSIdentity identity{folder / "server.crt", folder / "server.key"};
    std::string alternativeNames = "subjectAltName=";
    for (size_t i = 0; i < dnsNames.size(); ++i) {
        in_addr address;
        const bool isAddress = ::inet_pton(AF_INET, dnsNames[i].c_str(), &address) == 1;
        alternativeNames += std::string(i ? "," : "") + (isAddress ? "IP:" : "DNS:") + dnsNames[i];
    }
    // -nodes leaves the key unencrypted, so servers load it without a passphrase; validity is two
    // days.
    auto result = runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                              "-nodes", "-days", "2", "-subj", "/CN=" + dnsNames.front(), "-addext", alternativeNames,
                              "-keyout", identity.privateKeyFile.string(), "-out", identity.certificateFile.string()});
    if (result.exitStatus != 0) throw std::runtime_error("openssl could not make a test certificate");
    return identity;
}

}  // namespace drovane::test
