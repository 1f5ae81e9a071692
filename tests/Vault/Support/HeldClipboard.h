#pragma once
// A clipboard owner that takes its time, for tests of what waits on the clipboard: on a thread of its own, on an X
// connection of its own, it takes the clipboard offering `data` as `type` and holds every request it receives (or,
// holding only its data, every request for `type`, answering the others at once) until the test lets it answer. Once
// let, it answers the held requests and every later one at once. It gives the clipboard up when it goes, its window
// with it, as a program that ends does.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

namespace drovane::test {

class HeldClipboard {
  public:
    enum class Holding { everything, onlyData };
    HeldClipboard(const QString& type, QByteArray data, Holding holding = Holding::everything);
    ~HeldClipboard();
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

    // Whether it owns the clipboard (false when no X server was reached).
    bool owns() const { return owns_; }
    // The requests received so far, answered or held.
    int requests() const { return requests_; }
    // Answers the held requests and every later one.
    void answer();

  private:
    void serve();

    QByteArray type_;
    QByteArray data_;
    Holding holding_;
    std::atomic<bool> owns_{false};
    std::atomic<int> requests_{0};
    std::atomic<bool> answering_{false};
    std::atomic<bool> stopping_{false};
    int wake_;  // an eventfd the test writes to on answer() and in the destructor
    std::atomic<bool> started_{false};
    std::thread thread_;
};

}  // namespace drovane::test
