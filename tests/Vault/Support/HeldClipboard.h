#pragma once
// A clipboard owner that takes its time, for tests of what waits on the clipboard: on a thread of its own, on an X
// connection of its own, it takes the clipboard offering `data` as `type` and holds every request it receives (or,
// holding only its data, every request for `type`, answering the others at once) until the test lets it answer. Once
// let, it answers the held requests and every later one at once. It gives the clipboard up when it goes, its window
// with it, as a program that ends does.
//
// It follows the windows that ask it (a reader's, which goes only with the reader's X connection), and may list its
// types after many others, or send the list in pieces (an INCR transfer, each piece sent once the reader has taken
// the one before), as a program offering many types does. It may answer its oldest held request alone, with other
// data, as a program that answers each request late, with what it held then, does.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace drovane::test {

class HeldClipboard {
  public:
    enum class Holding { everything, onlyData };
    // Its list of types (TARGETS): TARGETS, a number the X server names no type by when `unnamedType`, then
    // `typesBefore` made-up types (madeUpTypes different ones at most, repeated after that: the X server keeps every
    // type made), then `type`; in pieces of `pieceBytes` when that is not 0.
    static constexpr int madeUpTypes = 5000;
    struct TypeList {
        int typesBefore = 0;
        size_t pieceBytes = 0;
        bool unnamedType = false;
    };
    HeldClipboard(const QString& type, QByteArray data, Holding holding = Holding::everything);
    HeldClipboard(const QString& type, QByteArray data, Holding holding, TypeList list);
    ~HeldClipboard();
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

    // Whether it owns the clipboard (false when no X server was reached).
    bool owns() const { return owns_; }
    // The requests received so far, answered or held.
    int requests() const { return requests_; }
    // Answers the held requests and every later one.
    void answer();
    // Answers the oldest held request alone, with `data` in place of the data it offers; the others stay held.
    void answerOldest(const QByteArray& data);
    // How many of the answers put on a requestor's window have been deleted there (taken, or dropped unread).
    int answersDeleted() const { return answersDeleted_; }
    // The window of each request received, in order.
    std::vector<uint64_t> requestors() const;
    // How many of the windows that have asked it are still there, and when the last one to go went (the clock's
    // start when none has).
    int requestorsOpen() const { return requestorsOpen_; }
    std::chrono::steady_clock::time_point requestorGone() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(requestorGone_.load()));
    }

  private:
    void serve();

    QByteArray type_;
    QByteArray data_;
    Holding holding_;
    TypeList list_;
    std::atomic<bool> owns_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> requestorsOpen_{0};
    std::atomic<std::chrono::steady_clock::rep> requestorGone_{0};
    std::atomic<int> answersDeleted_{0};
    std::atomic<bool> answering_{false};
    mutable std::mutex mutex_;               // guards what follows
    std::optional<QByteArray> answerOldest_;  // asked of the owner's thread
    std::vector<uint64_t> requestors_;
    std::atomic<bool> stopping_{false};
    int wake_;  // an eventfd the test writes to on answer() and in the destructor
    std::atomic<bool> started_{false};
    std::thread thread_;
};

}  // namespace drovane::test
