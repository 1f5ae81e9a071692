#pragma once
// Catching the error a call throws, for tests that pin which error it is.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Sync/SyncError.h"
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

// The kind of the VaultError `body` throws; nullopt when it throws none (for tests where not throwing is a case).
template <class Body>
std::optional<VaultError::Kind> thrownKind(Body&& body) {
    try {
        body();
    } catch (const VaultError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// The text of the VaultError `call` throws, which must be of kind io; "no error" when it throws none.
template <class Call>
std::string ioErrorText(Call&& call) {
    try {
        call();
    } catch (const VaultError& error) {
        EXPECT_EQ(error.kind(), VaultError::Kind::io);
        return error.what();
    }
    return "no error";
}

// The SyncError `call` throws; a test failure when it throws none.
template <class Call>
SyncError syncErrorOf(Call&& call) {
    try {
        call();
    } catch (const SyncError& e) {
        return e;
    }
    ADD_FAILURE() << "expected a SyncError";
    return SyncError::notConfigured();
}

// A test failure unless `call` throws an Error (VaultError or SyncError) equal to `expected`.
template <class Error, class Call>
void expectError(const Error& expected, Call&& call) {
    try {
        call();
        ADD_FAILURE() << "expected " << expected.what();
    } catch (const Error& e) {
        EXPECT_EQ(e, expected) << e.what();
    }
}

}  // namespace drovane::test
