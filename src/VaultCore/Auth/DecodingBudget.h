#pragma once
// The memory that reading QR images may take, for the whole process. A decode is costly: its decoder may take up
// to mostDecoderMemory (a large progressive JPEG's coefficients, a WebP's alpha planes), and the reader adds
// the image shrunk for the scan, the scan and the decode thread's stack. One decode at a time holds the budget,
// however many images are read at once (a burst of pastes, several callers): the others wait for it, and a wait or
// a decode ends early once its caller cancels it. So decoding takes at most mostDecodingMemory, 576 MiB, in all
// (besides the files' own bytes, which their callers hold).

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace drovane::ImageReader {

// What a decoder may allocate for its own buffers, besides a little for its tables and streams; a file that would
// need more counts as too large.
inline constexpr size_t mostDecoderMemory = size_t(512) << 20;
// What the reader adds to a decode: the image shrunk for the scan (16 MiB, twice while it is finished or turned
// upright), a row, the scan's grey copy and the detector's buffers (a few times 4 MiB), the decoders' tables and
// streams, and the decode thread's 8 MiB stack.
inline constexpr size_t mostReaderMemory = size_t(64) << 20;
inline constexpr size_t mostDecodingMemory = mostDecoderMemory + mostReaderMemory;

class DecodingBudget {
  public:
    // The budget held by one decode; given back when the hold goes.
    class Hold {
      public:
        Hold(Hold&& other) noexcept : budget_(std::exchange(other.budget_, nullptr)) {}
        Hold& operator=(Hold&& other) noexcept;
        ~Hold();

      private:
        friend class DecodingBudget;
        explicit Hold(DecodingBudget& budget) : budget_(&budget) {}
        DecodingBudget* budget_;
    };

    DecodingBudget() = default;
    DecodingBudget(const DecodingBudget&) = delete;
    DecodingBudget& operator=(const DecodingBudget&) = delete;

    // The process's one budget: every QRCode::read takes it.
    static DecodingBudget& process();

    // Waits until no decode holds the budget and holds it; nothing when `cancel` asks to stop first (before the call
    // or while it waits). Any thread.
    std::optional<Hold> take(std::stop_token cancel);

    // Whether a decode holds the budget now, and how many wait for it.
    bool isHeld() const;
    int waiting() const;

  private:
    void giveBack();

    mutable std::mutex mutex_;
    std::condition_variable_any given_;
    bool held_ = false;
    int waiting_ = 0;
};

}  // namespace drovane::ImageReader
