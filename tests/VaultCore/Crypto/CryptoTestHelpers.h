#pragma once
// Small helpers shared by the crypto tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Bytes.h"
#include "VaultError.h"

namespace drovane::test {

// The kind of the VaultError `body` throws; a test failure when it throws none.
template <class Body>
VaultError::Kind errorKindOf(Body&& body) {
    try {
        body();
    } catch (const VaultError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no VaultError thrown";
    return VaultError::Kind::io;
}

inline Bytes unhex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

}  // namespace drovane::test
