#pragma once
// Another program's drag, for tests of what a window makes of a drop: on a thread of its own, on an X connection of
// its own, it speaks XDND as a program whose drag the pointer carries does. dragTo() moves the drag over a window at
// a point of the screen (XdndEnter, XdndPosition); the target's answer comes as answer(); drop() drops it there
// (XdndDrop). From the drag's start it owns XdndSelection and serves the requests for its data as `sending` says:
// whole at once; never; announcing a gigabyte to come in pieces (INCR) and sending none; or its data a byte at a
// time, a second apart, however quickly each is taken. Like a well-made source it answers only requests at the time
// of its drop. It records what it was asked and when, follows the windows that ask it (a reader's, which goes only
// with the reader's X connection) and whether the target said the drop was over (XdndFinished). It gives up
// XdndSelection when it goes, its window with it.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace drovane::test {

class DragSource {
  public:
    enum class Sending { atOnce, never, gigabyteAnnounced, trickle };
    struct Offer {
        QStringList types;  // more than three are listed on its window (XdndTypeList), as XDND says
        QByteArray data;    // sent for any of them
        Sending sending = Sending::atOnce;
    };
    explicit DragSource(Offer offer);
    ~DragSource();
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // False when no X server was reached.
    bool ready() const { return window_ != 0; }

    // Moves the drag over the X window `window` at `screen` (the root window's coordinates); entered first.
    void dragTo(uint64_t window, QPoint screen);
    enum class Answer { none, accepted, refused };
    // The target's answer to the last position (XdndStatus); none until it comes.
    Answer answer() const { return answer_; }
    // Drops the drag where it was moved last.
    void drop();

    // The requests for its data received, and how many came before the drop (a window that read its data while the
    // drag moved over it).
    int requests() const { return requests_; }
    int requestsBeforeDrop() const { return requestsBeforeDrop_; }
    // The requests refused because they did not carry the drop's time.
    int requestsAtOtherTimes() const { return requestsAtOtherTimes_; }
    // Its window, and the time of its drop (0 before it).
    uint64_t window() const { return window_; }
    uint32_t dropTime() const { return dropTime_; }
    // The bytes sent so far.
    int64_t bytesSent() const { return bytesSent_; }
    // Whether the target said the drop was over (XdndFinished), and whether it took it then.
    bool finished() const { return finished_; }
    bool taken() const { return taken_; }
    // How many of the windows that asked it are still there.
    int requestorsOpen() const { return requestorsOpen_; }

  private:
    struct Command {
        bool drop = false;  // else a move over `window`, at `screen`
        uint64_t window = 0;
        QPoint screen;
    };
    void serve();
    void ask(Command command);

    Offer offer_;
    std::atomic<uint64_t> window_{0};
    std::atomic<uint32_t> dropTime_{0};
    std::atomic<Answer> answer_{Answer::none};
    std::atomic<int> requests_{0}, requestsBeforeDrop_{0}, requestsAtOtherTimes_{0}, requestorsOpen_{0};
    std::atomic<int64_t> bytesSent_{0};
    std::atomic<bool> finished_{false}, taken_{false};
    std::atomic<bool> started_{false}, stopping_{false};
    std::mutex mutex_;
    std::deque<Command> commands_;  // for the source's thread
    int wake_;                      // an eventfd the test writes to with each command, and in the destructor
    std::thread thread_;
};

}  // namespace drovane::test
