#pragma once
// Small helpers shared by the crypto tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Bytes.h"
#include "Support/ErrorChecks.h"
#include "VaultError.h"

namespace drovane::test {

inline Bytes unhex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

}  // namespace drovane::test
