#pragma once
// Time-based one-time passwords (RFC 6238 with RFC 4226's dynamic truncation) from an otpauth link or a bare
// Base32 key. Every member is a pure function of its arguments; any thread may call them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Model/Timestamp.h"

namespace drovane {

class TOTP {
  public:
    enum class Algorithm { sha1, sha256, sha512 };

    // The issuer and account an otpauth link names.
    struct Label {
        std::optional<std::string> issuer;
        std::optional<std::string> account;
        bool operator==(const Label&) const = default;
    };

    // "SHA1", "SHA256", "SHA512".
    static std::string_view rawValue(Algorithm algorithm);
    // Exact, case-sensitive match of a raw value; nullopt for anything else.
    static std::optional<Algorithm> algorithmFromRawValue(std::string_view rawValue);

    // Reads an otpauth link ("otpauth://…?secret=…&digits=…&period=…&algorithm=…") or a bare Base32 key, with
    // white space around it ignored. nullopt when the text is neither; a bare key must decode to at least one byte.
    static std::optional<TOTP> parse(std::string_view text);

    // Checks nothing: digits and period may hold values that cannot give a code (see code()).
    TOTP(Bytes secret, int64_t digits = 6, int64_t period = 30, Algorithm algorithm = Algorithm::sha1);
    ~TOTP();
    TOTP(const TOTP&) = default;
    TOTP(TOTP&&) = default;
    TOTP& operator=(const TOTP&) = default;
    TOTP& operator=(TOTP&&) = default;

    const Bytes& secret() const { return secret_; }
    int64_t digits() const { return digits_; }
    int64_t period() const { return period_; }
    Algorithm algorithm() const { return algorithm_; }

    // The code for the time step holding the moment (seconds since 1970; earlier moments count as 1970), padded
    // with leading zeros to `digits` characters. Defined for every period of at least 1 and every digit count from
    // 0 to maxDigits; for other values (which only imported links carry) the result is the empty string.
    std::string code(Timestamp at) const;
    // Whole seconds left in the moment's time step: from 1 to `period` for moments from 1970 on (exactly `period` at
    // a step boundary). 0 when the period is below 1.
    int64_t secondsRemaining(Timestamp at) const;

    // The issuer and account of an otpauth link (the secret is not looked at); nullopt for any other text.
    static std::optional<Label> label(std::string_view text);

    // RFC 4648 Base32, upper or lower case; "=", blanks and "-" are skipped wherever they stand and leftover bits
    // are dropped. nullopt when another character occurs. The result may be empty.
    static std::optional<Bytes> base32Decode(std::string_view text);

    static constexpr int64_t maxDigits = 64;

    bool operator==(const TOTP&) const = default;

  private:
    Bytes secret_;
    int64_t digits_;
    int64_t period_;
    Algorithm algorithm_;
};

}  // namespace drovane
