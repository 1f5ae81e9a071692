// Writes the seed corpus of every fuzz target, made with the library itself: drovane-fuzz-seeds <corpus folder>.
// Each target's seeds go to a folder named after it; files are named after what they hold. Run it again when a
// format changes, and check the files in.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Browser/NativeMessageFraming.h"
#include "Crypto/KeySlot.h"
#include "FuzzSupport.h"
#include "Main/MenuLookStore.h"
#include "Model/ItemFile.h"
#include "Model/JSONCoding.h"
#include "Model/ManifestFile.h"
#include "Model/VaultHeader.h"
#include "Session/Workspace.h"
#include "Support/ImageFiles.h"
#include "Support/WebPChunks.h"
#include "Sync/GitBlob.h"
#include "Sync/GitHubRepo.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncSelection.h"
#include "Sync/SyncState.h"

using namespace drovane;
namespace fs = std::filesystem;

namespace {

// Root folder for every target's seeds. main sets it from its one argument before any seed call,
// since each seed path is built from it.
fs::path corpus;

// Writes one seed file at corpus/target/name. It creates the target's folder first and truncates
// any file already there, so a rerun replaces earlier seeds instead of adding to them.
void seed(const std::string& target, const std::string& name, ByteView bytes, int mode = -1) {
    fs::create_directories(corpus / target);
    std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
    // A mode of 0 or more becomes the file's first byte, which fuzz::split hands back as the mode;
    // mode 40, for example, writes byte 0x28 first. The default of -1 writes the bytes alone, for
    // targets that read their whole input.
    if (mode >= 0) out.put(static_cast<char>(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Text seeds pass through asBytes to the byte overload and follow the same mode rule.
void seed(const std::string& target, const std::string& name, std::string_view text, int mode = -1) {
    seed(target, name, asBytes(text), mode);
}

// Fixed identifiers keep the seeds identical from run to run. itemID is also the identifier
// ItemFileFuzzer seals its mode 1 to 4 files under.
const UUID itemID = *UUID::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const UUID otherID = *UUID::parse("1E2D3C4B-5A69-7887-96A5-B4C3D2E1F00F");

// One overview with every argument filled in and fractional times, so the round trips in the
// targets compare more than empty defaults.
ItemOverview login() {
    return ItemOverview(itemID, ItemType::login, "Mail", std::string("alice"), {"https://mail.example.com/login"},
                        {"firefox-esr.desktop"}, {"work"}, otherID, true, 1700000000.125, 1700000500.5);
}

// Details with three fields, one holding a non-ASCII character, and one earlier value, so both the
// fields and the history take part in the round trip.
ItemDetails loginDetails() {
    return ItemDetails({{"password", "hunter2"}, {"totpSeed", "JBFHX9CSUMMI2IFV"}, {"notes", "caf\u00e9"}},
                       {SecretRevision("password", "older", 1700000100)});
}

// Starts from fresh parameters but lowers memory to 8 KiB and iterations to 1, so wrapping a key
// while seeds are written stays quick; KeySlotFuzzer only decodes slots.
KDFParams cheapKDF() {
    KDFParams params = KDFParams::fresh();
    params.memoryKiB = 8;
    params.iterations = 1;
    return params;
}

void itemFiles() {
    ItemDetails details = loginDetails();
    // Whole files take mode 0. Versions 3, 4 and 5, and the tombstone's deleted flag with no
    // details, give the decoder different headers and contents.
    seed("ItemFileFuzzer", "login", ItemFile::encode(login(), &details, 3, false, fuzz::keys()), 0);
    seed("ItemFileFuzzer", "tombstone", ItemFile::encode(login(), nullptr, 4, true, fuzz::keys()), 0);
    // Two identities computed as git blob hashes of short texts, so the record holds hashes of the
    // form the store computes.
    const std::vector<std::string> madeFrom{GitBlob::sha(asBytes("earlier")), GitBlob::sha(asBytes("earliest"))};
    seed("ItemFileFuzzer", "made-from", ItemFile::encode(login(), &details, 5, false, fuzz::keys(), madeFrom), 0);
    // Builds the record's plain text by hand: a leading 1, then each identity's hex pairs turned
    // into bytes, so "a3" becomes 0xA3. Mode 3 of ItemFileFuzzer seals this behind its fixed
    // header and boxes.
    Bytes record{1};
    for (const std::string& identity : madeFrom)
        for (size_t at = 0; at < identity.size(); at += 2)
            record.push_back(static_cast<uint8_t>(std::stoi(identity.substr(at, 2), nullptr, 16)));
    seed("ItemFileFuzzer", "made-from-record", record, 3);
    // Where a record goes, bytes that are none: a length past the end, and a box nobody sealed.
    seed("ItemFileFuzzer", "after-details-past-end", Bytes{0x00, 0x00, 0x10, 0x00, 0x01}, 4);
    // Read like appendBox's prefix, four big-endian bytes give a length. In the seed above, 00 00
    // 10 00 is 4,096 with only one byte after it. Here, 00 00 00 40 is 64, followed by exactly 64
    // bytes of 0x5A, so the length fits and only opening the box can refuse it.
    Bytes unsealed{0x00, 0x00, 0x00, 0x40};
    unsealed.resize(4 + 0x40, 0x5A);
    seed("ItemFileFuzzer", "after-details-unsealed", unsealed, 4);
    // Modes 1 and 2 carry plain JSON, which the target seals into the overview box or the details
    // box of an otherwise fixed file.
    seed("ItemFileFuzzer", "overview-json", JSONCoding::encode(login().toJSON()), 1);
    seed("ItemFileFuzzer", "details-json", JSONCoding::encode(details.toJSON()), 2);
    // The same details JSON with no mode byte, since DetailsJSONFuzzer reads its whole input.
    seed("DetailsJSONFuzzer", "login", JSONCoding::encode(details.toJSON()));
    // Details with no fields and no history, the smallest value the round trip must keep.
    seed("DetailsJSONFuzzer", "empty", JSONCoding::encode(ItemDetails({}, {}).toJSON()));
}

void vaultFiles() {
    // The slot wraps the same fixed vault key the targets use, under the password "pw" and the
    // cheap parameters.
    KeySlot slot = KeySlot::makePassword(SecureBytes(asBytes("pw")), fuzz::vaultKey(), cheapKDF());
    VaultHeader header(itemID, 1700000000, 1700000001, {slot});
    seed("VaultHeaderFuzzer", "password-slot", header.encoded());
    // The same header without an update time, so the decoder meets that optional value both
    // present and absent.
    seed("VaultHeaderFuzzer", "no-update-time", VaultHeader(itemID, 1700000000, std::nullopt, {slot}).encoded());
    seed("KeySlotFuzzer", "password", JSONCoding::encode(slot.toJSON()));
    Manifest manifest(7, otherID, ManifestFile::sha256(header.encoded()), {{itemID.uuidString(), 3}});
    Bytes manifestFile = ManifestFile::encode(manifest, fuzz::keys().manifest());
    seed("ManifestFuzzer", "signed", manifestFile, 0);
    // The body is the signed file less its last macBytes bytes. ManifestFuzzer's odd modes append
    // an HMAC of the rest under the manifest key, so this seed rebuilds a tagged file from the
    // body alone.
    seed("ManifestFuzzer", "body", ByteView(manifestFile).first(manifestFile.size() - ManifestFile::macBytes), 1);
}

void hostFrames() {
    // Two frames joined in one input make the target read one frame after another. The second
    // frame has a string id and an origin member of its own.
    Bytes two = NativeMessageFraming::frame(asBytes(R"({"id":1,"type":"status"})"));
    Bytes second = NativeMessageFraming::frame(
        asBytes(R"({"id":"x","type":"match","url":"https://www.example.co.uk/login","origin":"forged"})"));
    two.insert(two.end(), second.begin(), second.end());
    seed("NativeFramesFuzzer", "two-requests", two);
    // A well-framed payload that is a JSON array rather than an object.
    seed("NativeFramesFuzzer", "array", NativeMessageFraming::frame(asBytes("[1,2]")));
}

// Payloads as the application reads them from the bridge, stamped by the host.
void bridgeRequests() {
    // The origin member the host stamps, spliced in before each payload's closing brace.
    const std::string origin = R"("origin":"chrome-extension://abcdefghijklmnopabcdefghijklmnop/")";
    seed("BridgeRequestFuzzer", "hello", R"({"id":1,"type":"hello",)" + origin + "}");
    // A null title and a non-ASCII password, for optional and UTF-8 string members.
    seed("BridgeRequestFuzzer", "save",
         R"({"id":2,"type":"save","url":"https://example.com/login","username":"ana","password":"päss",)"
         R"("title":null,)" +
             origin + "}");
    // An id written as 3.0, and an item id taken from itemID's text.
    seed("BridgeRequestFuzzer", "fill",
         R"({"id":3.0,"type":"fill","itemID":")" + itemID.uuidString() + R"(","url":"https://example.com/",)" + origin +
             "}");
    // No origin, a negative id, a limit in exponent form and an unknown member holding an array.
    seed("BridgeRequestFuzzer", "search", R"({"id":-4,"type":"search","query":"mail","limit":2e1,"extra":[1]})");
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, alongside a field
    // given as a number.
    seed("BridgeRequestFuzzer", "wrong-types", R"({"id":9223372036854775808,"type":"copy","field":7})");
}

void listings() {
    // A listing written with prefixes: DAV: bound to both D and lp1, a collection entry, a
    // percent-encoded space in an href and a weak etag.
    seed("WebDAVListingFuzzer", "apache",
         R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:"><D:response xmlns:lp1="DAV:"><D:href>/dav/items/</D:href><D:propstat><D:prop>
<lp1:resourcetype><D:collection/></lp1:resourcetype><lp1:getetag>"1000-5f"</lp1:getetag></D:prop></D:propstat>
</D:response><D:response xmlns:lp1="DAV:"><D:href>/dav/items/a%20b.vitem</D:href><D:propstat><D:prop>
<lp1:resourcetype/><lp1:getetag>W/"5-66"</lp1:getetag></D:prop></D:propstat></D:response></D:multistatus>)");
    // DAV: as the default namespace with no prefixes at all, and an absolute href.
    seed("WebDAVListingFuzzer", "default-namespace",
         R"(<multistatus xmlns="DAV:"><response><href>https://h/a</href><propstat><prop><getetag>"e"</getetag>)"
         R"(</prop></propstat></response></multistatus>)");
    // A truncated page whose continuation token and one ETag hold XML entities, plus a second
    // entry with no Size.
    seed("S3ListingFuzzer", "page",
         R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
         R"(<Name>b</Name><Prefix>items/</Prefix><KeyCount>2</KeyCount><IsTruncated>true</IsTruncated>)"
         R"(<NextContinuationToken>t&amp;1</NextContinuationToken><Contents><Key>items/a.vitem</Key>)"
         R"(<ETag>&quot;d41d8&quot;</ETag><Size>3</Size></Contents><Contents><Key>items/b.vitem</Key>)"
         R"(<ETag>"e2"</ETag></Contents></ListBucketResult>)");
}

void gitHub() {
    // Content and sha come from the same bytes, and the size 10 below is the length of "item
    // bytes", so the answer agrees with itself.
    const std::string data = "item bytes";
    const std::string sha = GitBlob::sha(asBytes(data));
    seed("GitHubFuzzer", "settings", JSONCoding::encode(GitHubRepo("owner", "vault", "main", "sub/").toJSON()), 0);
    // The base64 text is followed by an escaped line break inside the JSON string, so the decoder
    // meets a break after the encoded data.
    const std::string file =
        R"({"type":"file","encoding":"base64","size":10,"name":"A.vitem","path":"sub/items/A.vitem",)"
        R"("content":")" +
        base64Encode(asBytes(data)) + R"(\n","sha":")" + sha + R"("})";
    seed("GitHubFuzzer", "get-file", file, 40);  // the mode picks status 200 and get (see the target)
    // The target takes the status from mode % 8 and the operation from mode / 8 % 5. Mode 8 gives
    // 200 and list, 17 gives 201 and put, 19 gives 409 and put, and 32 gives 200 and verify.
    seed("GitHubFuzzer", "list",
         R"([{"type":"file","name":"A.vitem","path":"sub/items/A.vitem","sha":")" + sha +
             R"("},{"type":"dir","name":"d","path":"sub/items/d","sha":")" + sha + R"("}])",
         8);
    seed("GitHubFuzzer", "put",
         R"({"content":{"name":"A.vitem","sha":")" + sha + R"("},"commit":{"sha":")" + sha + R"("}})", 17);
    seed("GitHubFuzzer", "conflict", R"({"message":"is at 1234 but expected 5678","status":"409"})", 19);
    seed("GitHubFuzzer", "verify", R"({"full_name":"Owner/Vault","default_branch":"main"})", 32);
}

void totp() {
    // A full link: percent-encoded label, issuer, SHA256, eight digits and a 60-second period.
    seed("OTPAuthFuzzer", "link",
         "otpauth://totp/Acme%3A%20alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Acme&algorithm=SHA256&digits=8"
         "&period=60");
    // A bare key in lower case with spaces, a hyphen, padding and a trailing line break.
    seed("OTPAuthFuzzer", "bare-key", "  jbsw y3dp-ehpk 3pxp==\n");
    // Upper-case scheme, hotp, an empty secret, negative digits, a zero period and an unknown
    // algorithm.
    seed("OTPAuthFuzzer", "odd-link", "OTPAUTH://hotp/x?SECRET=&digits=-7&period=0&algorithm=md5");
}

void qrImages() {
    // A real code comes from the qrencode program. When the command fails, this seed is left out
    // and the others are still written.
    const fs::path png = fs::temp_directory_path() / "drovane-fuzz-seed-code.png";
    const std::string command = "qrencode -s 1 -m 1 -o " + png.string() + " 'otpauth://totp/A?secret=JBFHX9CSUMMI2IFV'";
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(png, std::ios::binary);
        // Reads the whole file into a string for the text overload.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        seed("QRImageFuzzer", "code.png", bytes);
        fs::remove(png);
    }
    // Small images in the variants that take different paths through each decoder.
    QRCode::Image checks{8, 8, Bytes(8 * 8 * 4, 255)};
    // Copied before the loop, so faded keeps its colour and differs only in alpha.
    QRCode::Image faded = checks;
    for (size_t at = 0; at < checks.rgba.size(); at += 4) {
        // The pixel index at / 4 gives x as its remainder by 8 and y as its quotient. Pixels with
        // odd x + y get zero colour, making a checkerboard, and faded's alpha rises with x, from 0
        // in column 0 to 224 in column 7.
        const size_t x = at / 4 % 8, y = at / 4 / 8;
        if ((x + y) % 2) std::fill_n(checks.rgba.begin() + static_cast<ptrdiff_t>(at), 3, 0);
        faded.rgba[at + 3] = static_cast<uint8_t>(x * 32);
    }
    using test::JPEGColours;
    // One PNG with the grey, 16-bit and interlaced options together.
    seed("QRImageFuzzer", "checks-16-bit-grey-interlaced.png",
         test::encodePNG(checks, {.grey = true, .sixteenBit = true, .interlaced = true}));
    seed("QRImageFuzzer", "faded.png", test::encodePNG(faded));
    // JPEGs at quality 90, progressive, grey and CMYK.
    seed("QRImageFuzzer", "checks.jpg", test::encodeJPEG(checks, {.quality = 90}));
    seed("QRImageFuzzer", "checks-progressive.jpg", test::encodeJPEG(checks, {.progressive = true}));
    seed("QRImageFuzzer", "checks-grey.jpg", test::encodeJPEG(checks, {.colours = JPEGColours::grey}));
    seed("QRImageFuzzer", "checks-cmyk.jpg", test::encodeJPEG(checks, {.colours = JPEGColours::cmyk}));
    // Exif orientations: a mirrored one in each byte order, and a directory claiming more entries than it holds.
    seed("QRImageFuzzer", "checks-exif-mirrored.jpg", test::encodeJPEG(checks, {.app1 = test::exifOrientation(2)}));
    seed("QRImageFuzzer", "checks-exif-turned-big-endian.jpg",
         test::encodeJPEG(checks, {.app1 = test::exifOrientation(6, true)}));
    // Bytes 14 and 15 both become 0xFF, so the two-byte value there reads 65,535 in either byte
    // order.
    Bytes endless = test::exifOrientation(5);
    endless[14] = endless[15] = 0xFF;
    seed("QRImageFuzzer", "checks-exif-endless-directory.jpg", test::encodeJPEG(checks, {.app1 = endless}));
    // Past the size scanned whole: shrunk while it is decoded.
    const test::LargeCanvas wide{4200, 1100, checks, 100, 100};
    seed("QRImageFuzzer", "wide.png", test::encodeLargePNG(wide));
    seed("QRImageFuzzer", "wide.jpg", test::encodeLargeJPEG(wide));
    // GIFs with two frames and with one interlaced frame, then WebP lossless, lossy and animated.
    seed("QRImageFuzzer", "two-frames.gif", test::encodeGIF({checks, faded}));
    seed("QRImageFuzzer", "checks-interlaced.gif", test::encodeGIF({checks}, true));
    seed("QRImageFuzzer", "faded-lossless.webp", test::encodeWebP(faded, true));
    seed("QRImageFuzzer", "checks-lossy.webp", test::encodeWebP(checks, false));
    seed("QRImageFuzzer", "two-frames.webp", test::encodeAnimatedWebP({checks, faded}));
    // The container's forms around an image with alpha (a lossy file keeps it in a chunk of its own): metadata and
    // unknown chunks of odd and even sizes before and after a still image, and an animation whose frames follow them.
    const Bytes fadedImage = test::webpImageOf(test::encodeWebP(faded, false));
    const Bytes checksImage = test::webpImageOf(test::encodeWebP(checks, true));
    // ICCP at 3 bytes and EXIF at 5 have odd sizes, which RIFF pads to even; ZZZZ is an unknown
    // chunk of size 0.
    seed("QRImageFuzzer", "chunks-around-the-image.webp",
         test::webpFile({test::vp8xChunk(8, 8, false, true), test::webpChunk("ICCP", Bytes(3, 1)),
                         test::webpChunk("ZZZZ", {}), fadedImage, test::webpChunk("EXIF", Bytes(5, 2))}));
    // Here an unknown chunk of 1 byte sits between ANIM and the two ANMF frames.
    seed("QRImageFuzzer", "chunks-before-the-frames.webp",
         test::webpFile({test::vp8xChunk(8, 8, true, true), test::animChunk(), test::webpChunk("ZZZZ", Bytes(1, 3)),
                         test::anmfChunk(8, 8, fadedImage), test::anmfChunk(8, 8, checksImage)}));
    // Each format cut in half, and declaring an image far past the bound (a WebP bitstream 16,384 a side at most).
    const struct {
        const char* extension;
        Bytes file;
        uint32_t hugeSide;
    } whole[] = {{"png", test::encodePNG(checks), 60'000},
                 {"jpg", test::encodeJPEG(checks), 60'000},
                 {"gif", test::encodeGIF({checks}), 60'000},
                 {"webp", test::encodeWebP(checks, true), 16'384}};
    for (const auto& f : whole) {
        // Half is rounded down, so a 101-byte file would keep 50.
        seed("QRImageFuzzer", std::string("cut-in-half.") + f.extension, ByteView(f.file).first(f.file.size() / 2));
        seed("QRImageFuzzer", std::string("declares-huge.") + f.extension,
             test::withDeclaredSize(f.file, f.hugeSide, f.hugeSide));
    }
    // Too large by a side the decoder would refuse on its own: a PNG of 2^28 + 1 pixels in 17 columns and in 17
    // rows, and a JPEG past libjpeg's 65,500.
    seed("QRImageFuzzer", "declares-tall.png", test::withDeclaredSize(whole[0].file, 17, 15'790'321));
    seed("QRImageFuzzer", "declares-wide.png", test::withDeclaredSize(whole[0].file, 15'790'321, 17));
    // 65,535 is 35 past libjpeg's 65,500.
    seed("QRImageFuzzer", "declares-past-libjpeg.jpg", test::withDeclaredSize(whole[1].file, 65'535, 4'097));
}

void updates() {
    // A feed entry with a 64-character hex digest, a base64 signature of 64 bytes and a published
    // time.
    seed("UpdateFeedFuzzer", "offer",
         R"({"version":"1.2.0","url":"https://updates.qorvanti.com/download/Drovane-1.2.0.tar.xz","size":1048576,)"
         R"("sha256":")" +
             std::string(64, 'a') + R"(","signature":")" + base64Encode(Bytes(64, 7)) +
             R"(","notes":"Fixes.","published":"2025-01-02T03:04:05Z"})");
    // 1.10 against 1.2.3: compared number by number, 10 is above 2, but compared as text it is
    // below, so the pair separates the two readings.
    seed("AppVersionFuzzer", "two", "1.2.3\n1.10");
    // A leading v and a pre-release suffix, against a shorter plain version.
    seed("AppVersionFuzzer", "suffixes", "v2.0.0-beta.1\n2.0");
}

void addresses() {
    // Credentials, a mixed-case host, a port, percent escapes including a multi-byte one, a query
    // item without a value, and a fragment.
    seed("URLFuzzer", "login", "https://user:pw@WWW.Example.COM:8443/p/a%20th?q=1&b=%E2%82%AC&c#frag");
    // An IPv6 literal in brackets, and a host with no scheme.
    seed("URLFuzzer", "ipv6", "http://[2001:db8::1]/x");
    seed("URLFuzzer", "bare", "mail.example.com/login");
    // Two hosts under the two-label suffix co.uk, then localhost with different ports.
    seed("HostNameFuzzer", "same-site", "https://login.example.co.uk/\nhttps://www.example.co.uk");
    seed("HostNameFuzzer", "local", "http://localhost:3000/\nhttp://localhost:8080");
    // The page host in its ACE form and the stored host in Unicode.
    seed("HostNameFuzzer", "unicode", "https://xn--bcher-kva.de/\nb\u00fccher.de");
}

void syncFiles() {
    // A state with one synced item, one skipped item, one recorded file and a fractional sync
    // time. Mode 0 carries the state and mode 1 the selection.
    SyncState state;
    state.lastGeneration = 12;
    state.synced[itemID.uuidString()] = 3;
    state.skipped[otherID.uuidString()] = 1;
    state.record("items/" + itemID.uuidString() + ".vitem", "\"etag-1\"", asBytes("bytes"));
    state.lastSyncAt = 1700000000.25;
    state.filterFingerprint = "all";
    seed("SyncStateFuzzer", "state", JSONCoding::encode(state.toJSON()), 0);
    SyncSelection selection;
    selection.excludedCategories = {otherID};
    selection.syncUncategorized = false;
    selection.itemOverrides[itemID] = true;
    seed("SyncStateFuzzer", "selection", JSONCoding::encode(selection.toJSON()), 1);
    // Preferences text with a nested shortcut object, a list of looks and a fractional width.
    seed("PreferencesFuzzer", "defaults",
         "{\n  \"autoLockMinutes\": 5,\n  \"hotKeyShortcut\": {\"keyCode\": 32, \"label\": \"Ctrl+Alt+Space\", "
         "\"modifiers\": 2304},\n  \"menuLooks\": [{\"icon\": \"key\", \"color\": \"blue\"}],\n  \"listWidth\": "
         "330.5\n}\n");
}

// What the application keeps in the preferences file besides its plain settings.
void preferenceValues() {
    // One workspace with both optional looks set and one with them absent and a non-ASCII name.
    const std::vector<Workspace> workspaces{
        {itemID, "Personal", "/home/ada/.local/share/Drovane/default.vault", "home", "blue"},
        {otherID, "Work \u00e9", "/home/ada/.local/share/Drovane/workspaces/1e2d.vault", std::nullopt, std::nullopt}};
    seed("WorkspaceListFuzzer", "two", *Workspace::encodeList(workspaces));
    // A lower-case id, a null icon name and an unknown member.
    seed("WorkspaceListFuzzer", "lower-case-id-null-look",
         R"([{"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","name":"A","path":"/v","iconName":null,"extra":1}])");
    MenuLookStore::Overrides looks;
    looks["login"] = MenuLook{"drovane.login", "red"};
    looks["noSuchEntry"] = MenuLook{"drovane.key", "teal"};
    seed("MenuLooksFuzzer", "two", MenuLookStore::encode(looks));
    // An empty object, meaning looks with no overrides.
    seed("MenuLooksFuzzer", "empty", "{}");
    // One configuration of each kind, from off to S3.
    const RemoteConfig configs[] = {
        RemoteConfig::off(),
        RemoteConfig::folder("/home/ada/Sync/My Vault"),
        RemoteConfig::github(GitHubRepo("owner", "vault", "main", "sub/")),
        RemoteConfig::git(GitConfig("git@example.com:ada/vault.git", "main", "vaults/me")),
        RemoteConfig::webdav("https://dav.example.org/vault/", "ada"),
        RemoteConfig::s3(S3Config("https://s3.example.com", "eu-west-1", "bucket", "ada", "AKIDEXAMPLE")),
    };
    for (const RemoteConfig& config : configs) {
        std::string name = config.encoded();
        // The file name is the encoded text from index 2 up to the next quote, so text starting
        // {"folder" would give folder.
        name = name.substr(2, name.find('"', 2) - 2);
        // Each configuration goes in twice, with mode 0 and mode 1, so the target's two readings
        // get the same bytes.
        seed("SyncConfigFuzzer", name + "-text", config.encoded(), 0);
        seed("SyncConfigFuzzer", name + "-value", config.encoded(), 1);
    }
}

// Inputs that once hung or crashed a parser, kept so that every replay runs them under the sanitizers.
void formerFaults() {
    // 20,000 brackets each way, 40,000 characters in all, nested under one member so that the
    // enclosing object is otherwise well formed.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');  // far past the bound
    seed("DetailsJSONFuzzer", "nested-past-bound", R"({"fields":{},"history":[],"x":)" + deep + "}");
    // Mode 2, so ItemFileFuzzer seals the deep JSON as details before decoding it.
    seed("ItemFileFuzzer", "details-nested-past-bound", R"({"fields":{},"history":[],"x":)" + deep + "}", 2);
    seed("PreferencesFuzzer", "nested-past-bound", R"({"listWidth":300,"x":)" + deep + "}");
    // Framed, so the depth reaches the JSON parser only after the frame is read.
    seed("NativeFramesFuzzer", "nested-past-bound",
         NativeMessageFraming::frame(asBytes(R"({"id":1,"x":)" + deep + "}")));
    seed("BridgeRequestFuzzer", "nested-past-bound", R"({"id":1,"type":"status","x":)" + deep + "}");
    // A header declaring 10,000 by 10,000, which is 100,000,000 pixels, with no pixel data after
    // it.
    seed("QRImageFuzzer", "cut-short.pgm", "P5 10000 10000 255\n");
    // A maximum value of 2,555, over 255, makes each sample two bytes, so 9 × 8 × 2 = 144 bytes
    // follow.
    seed("QRImageFuzzer", "sixteen-bit.pgm", "P5\n9 8\n2555\n" + std::string(9 * 8 * 2, '\x5a'));
    // A Huffman table of 16 counts of 255 (4,080 codes where a table holds 256), at the start and after fill bytes.
    const std::string tooManyCodes = std::string("\xFF\xC4\x00\x13\x00", 5) + std::string(16, '\xFF');
    seed("QRImageFuzzer", "huffman-past-256.jpg", "\xFF\xD8" + tooManyCodes);
    // Five fill bytes lead. Here the length 0x34 = 52 is two plus one plus 16 plus the 33 zero
    // bytes that follow.
    seed("QRImageFuzzer", "huffman-past-256-after-fill.jpg",
         std::string(5, '\xFF') + "\xFF\xD8" + std::string("\xFF\xC4\x00\x34\x00", 5) + std::string(16, '\xFF') +
             std::string(33, '\0'));
    std::string host;
    // 130 copies of "a." make 260 characters; with example.com the host has 271, past the 255
    // octets DNS allows in a name.
    for (int i = 0; i < 130; ++i) host += "a.";
    seed("HostNameFuzzer", "longer-than-dns", "https://" + host + "example.com/\nhttps://" + host + "example.com");
    std::string listing = R"(<d:multistatus xmlns:d="DAV:">)";
    // 200 nested elements, each binding a new prefix from p0 to p199, closed by 200 end tags so
    // the document stays well formed.
    for (int i = 0; i < 200; ++i) listing += "<d:x xmlns:p" + std::to_string(i) + R"(="urn:p">)";
    listing += R"(<d:response><d:href>/a</d:href><d:getetag>"e"</d:getetag></d:response>)";
    for (int i = 0; i < 200; ++i) listing += "</d:x>";
    seed("WebDAVListingFuzzer", "prefix-per-level", listing + "</d:multistatus>");
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus folder, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::cerr << "usage: drovane-fuzz-seeds <corpus folder>\n";
        return 2;
    }
    corpus = argv[1];
    // The groups do not depend on one another. An exception escaping any of them ends the program,
    // and the files already written stay in place.
    itemFiles();
    vaultFiles();
    hostFrames();
    bridgeRequests();
    listings();
    gitHub();
    totp();
    qrImages();
    updates();
    addresses();
    syncFiles();
    preferenceValues();
    formerFaults();
    return 0;
}
