#pragma once
// Reading the text of QR codes in an image (for importing an authenticator key from a screenshot). Nothing here
// reports an error: an unreadable image, a failed detection or an image without QR codes all give no payload.
// Any thread may call; each call runs synchronously.
//
// A payload is usually a secret (an otpauth link holds the key). ZXing keeps copies of the text it reads in buffers
// of its own and frees them unwiped, so detection runs on a thread of its own, on a stack of its own, that ends
// before the call returns: glibc fills the blocks a thread freed (with M_PERTURB set, as the program sets it), its
// per-thread cache of small freed blocks, which it leaves unfilled, is given back and filled when the thread ends,
// and the stack, where the detector's frames leave text too, is given back to the system. What is returned is in
// guarded memory.
//
// Decoding an image may take a few hundred megabytes: one decode at a time in the process holds the memory for it
// (DecodingBudget: 576 MiB at most in all, however many images are read at once), and a read its caller cancels
// stops waiting for it, or stops decoding between rows, and gives it back.

#include <stop_token>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/SecureBytes.h"

namespace drovane::QRCode {

// A decoded bitmap: rows top to bottom without padding, 4 bytes a pixel in the order red, green, blue, alpha
// (straight, not premultiplied, alpha).
struct Image {
    int width = 0;
    int height = 0;
    Bytes rgba;
};

// What reading a file gave.
struct Reading {
    std::vector<SecureBytes> payloads;  // the codes' text, in the order the detector reports them
    bool tooLarge = false;              // the file declares more than maxImagePixels, or needs more memory to decode
    bool cancelled = false;             // stopped as `cancel` asked, before the end: nothing was read
};

// Reads the first image of a PNG, JPEG, GIF or WebP file (the first frame of an animation, turned upright by a
// JPEG's Exif orientation) and the QR codes in it. No payload for any other bytes, for a file the decoder reports
// broken, and for one that declares more than its bytes could describe in its format (a file cut short, or a forged
// size); a file declaring more than maxImagePixels is refused as too large before any pixel is decoded. An image of
// more than maxScanPixels is shrunk while it is decoded, so memory stays within a few tens of megabytes besides the
// decoder's own (capped) buffers. Waits while another decode holds the budget; once `cancel` asks to stop (while
// it waits, decodes or scans) it ends soon after, cancelled.
Reading read(ByteView file, std::stop_token cancel = {});

// read(file)'s payloads as plain text, which the caller wipes.
std::vector<std::string> decode(ByteView file);

// The text payloads of the QR codes in a decoded image, in the order the detector reports them; the caller wipes
// them. An image whose size does not match its pixel buffer gives an empty list. An image of more than
// maxScanPixels is scanned shrunk. Holds the budget while it scans.
std::vector<std::string> decode(const Image& image);

// A file (or an image's data from anywhere) larger than this is refused by its size, before it is read: a QR code
// needs nothing near it (a screenshot's PNG takes a few megabytes, a 48-megapixel photo some 20), and a file much
// larger is past what the decoders read anyway or something else given by mistake (a video dropped on the field).
constexpr size_t maxFileBytes = size_t(64) << 20;

// Larger images are refused before their pixels are decoded: past this, even shrunk while it is decoded, a file
// takes too long to read (a PNG's whole data is inflated). 16384 by 16384, four times a 64-megapixel photo.
constexpr long long maxImagePixels = 1LL << 28;

// Images are scanned at most this large (about 2048 by 2048): a larger one is shrunk first, so that a scan takes
// well under a second whatever the image's size.
constexpr long long maxScanPixels = 1LL << 22;

}  // namespace drovane::QRCode
