/*
 * Builds a character pool from the chosen sets, then fills the password one independent draw at a
 * time.
 */
#include "Crypto/PasswordGenerator.h"

#include <sodium.h>

#include <algorithm>
#include <string_view>

#include "Crypto/Sodium.h"

namespace drovane::PasswordGenerator {

namespace {

constexpr std::string_view letters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view digitPool = "23456789";
constexpr std::string_view symbolPool = "!@#$%^&*-_=+?";

}  // namespace

std::string generate(int64_t length, bool digits, bool symbols) {
    Sodium::ensureInitialized();
    std::string pool(letters);
    if (digits) pool += digitPool;
    if (symbols) pool += symbolPool;

    // A length of 0 or less still yields one character.
    auto count = static_cast<size_t>(std::max<int64_t>(length, 1));
    std::string password;
    password.reserve(count);
    for (size_t i = 0; i < count; ++i)
        password.push_back(pool[randombytes_uniform(static_cast<uint32_t>(pool.size()))]);
    return password;
}

}  // namespace drovane::PasswordGenerator
