/*
 * Checks how payloads read from an image become an authenticator key. ingest takes the first
 * payload that is a key, a bare secret or an otpauth link, and otherwise gives a status saying why
 * not. A key from a link also brings its issuer and account as a label. preview judges the key
 * field's text together with the last import status. groupedCode spaces a code for display, and
 * each test feeds plain values, so no order of calls matters.
 */
#include <gtest/gtest.h>

#include "Session/AuthenticatorKeyImport.h"
#include "Support/ImageFiles.h"

namespace drovane {
namespace {

using test::readingOf;
using Import = AuthenticatorKeyImport;
using Kind = Import::Preview::Kind;

const std::string link = "otpauth://totp/Example:ann@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Example";

// Gives the key text, or none when the outcome has no key, so each case's expected key is one
// comparison.
std::optional<std::string> keyOf(const Import::Outcome& outcome) {
    if (!outcome.key) return std::nullopt;
    return toString(outcome.key->view());
}

TEST(AuthenticatorKeyImport, IngestTakesTheFirstKeyOrSaysWhyNot) {
    struct Case {
        std::vector<std::string> payloads;
        Import::Status status;
        std::optional<std::string> key;
    } cases[] = {
        {{}, Import::noCode, std::nullopt},
        {{"https://example.com", link}, Import::imported, link},
        {{"JBFHX9CSUMMI2IFV", link}, Import::imported, "JBFHX9CSUMMI2IFV"},
        {{"otpauth-migration://offline?data=abc"}, Import::migration, std::nullopt},
        {{"https://x.example", "otpauth-migration://offline?data=abc"}, Import::migration, std::nullopt},
        {{"OTPAUTH-MIGRATION://offline?data=abc"}, Import::notAKey, std::nullopt},
        {{"https://example.com"}, Import::notAKey, std::nullopt},
    };
    // Traced: a payload that is not a key is passed over for a later one, and the first key found
    // wins even over a later link. A migration link gives migration wherever it stands, but only
    // in lower case; its upper-case form is notAKey.
    for (const auto& c : cases) {
        auto outcome = Import::ingest(readingOf(c.payloads));
        EXPECT_EQ(outcome.status, c.status) << c.payloads.size();
        EXPECT_EQ(keyOf(outcome), c.key);
    }
    // An empty reading flagged tooLarge gives tooLarge rather than noCode, so the flag outranks
    // the missing payloads.
    QRCode::Reading tooLarge;
    tooLarge.tooLarge = true;
    EXPECT_EQ(Import::ingest(tooLarge).status, Import::tooLarge);
    EXPECT_EQ(Import::tooLarge.text, "This image is too large to read a code from.");
}

TEST(AuthenticatorKeyImport, ImportedLinkCarriesItsLabelAndABareKeyNone) {
    auto fromLink = Import::ingest(readingOf({link}));
    ASSERT_TRUE(fromLink.label);
    EXPECT_EQ(fromLink.label->issuer, "Example");
    EXPECT_EQ(fromLink.label->account, "ann@example.com");
    // A bare key has neither issuer nor account, so no label comes with it.
    EXPECT_EQ(Import::ingest(readingOf({"JBFHX9CSUMMI2IFV"})).label, std::nullopt);
}

TEST(AuthenticatorKeyImport, PreviewFollowsTheTextAndTheLastStatus) {
    std::optional<Import::Status> none;
    struct Case {
        std::string text;
        std::optional<Import::Status> status;
        bool statusLine;
        Kind kind;
    } cases[] = {
        {"", none, false, Kind::nothing},
        {"  \n ", none, false, Kind::nothing},
        {" JBFHX9CSUMMI2IFV\n", none, false, Kind::code},
        {link, none, false, Kind::code},
        {"JBSWY3DPEHPK3PX1", none, false, Kind::invalid},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0", none, false, Kind::invalid},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=99", none, false, Kind::invalid},
        {"", Import::noImage, true, Kind::nothing},
        {"JBFHX9CSUMMI2IFV", Import::notAKey, true, Kind::code},  // an old warning stays above the code
        {"", Import::imported, true, Kind::nothing},
        {link, Import::imported, false, Kind::code},  // success moves into the code line
    };
    // A status line stays for a warning or a missing image, and for imported only while the field
    // is empty.
    for (const auto& c : cases) {
        auto preview = Import::preview(QString::fromStdString(c.text), c.status);
        EXPECT_EQ(preview.statusLine, c.statusLine) << c.text;
        EXPECT_EQ(preview.kind, c.kind) << c.text;
    }
}

// Only six digits are split; eight digits and the empty string come back as they are.
TEST(AuthenticatorKeyImport, SixDigitCodesAreGroupedThreeAndThree) {
    EXPECT_EQ(Import::groupedCode("123456"), "123 456");
    EXPECT_EQ(Import::groupedCode("12345678"), "12345678");
    EXPECT_EQ(Import::groupedCode(""), "");
}

}  // namespace
}  // namespace drovane
