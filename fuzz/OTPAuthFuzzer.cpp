// Authenticator keys as users paste them or QR codes carry them: otpauth links and bare Base32 keys, and the codes
// of whatever parses.

#include <string_view>

#include "Crypto/TOTP.h"

using namespace drovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TOTP::label(text);
    TOTP::base32Decode(text);
    if (auto totp = TOTP::parse(text)) {
        for (double moment : {-1.0, 0.0, 59.0, 1.7e9, 1e300}) {
            totp->code(moment);
            totp->secondsRemaining(moment);
        }
    }
    return 0;
}
