#pragma once
// Turns SIGTERM and SIGINT into the program's normal quit, so that a logout, `kill` or Ctrl+C in a terminal locks the
// vault before the process ends as the Quit command does. The signal handler only writes a byte to a pipe (nothing
// else is safe there); the event loop reads it and calls `onSignal`. While one of these exists the two signals no
// longer end the process by themselves; its destruction gives them back their default action, so a signal that
// comes after the event loop has ended still ends the process. At most one at a time; main thread only.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace drovane {

class QuitSignals : public QObject {
    Q_OBJECT
  public:
    // `onSignal` runs on the main thread, once per signal received, after the signal handler has returned.
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up; the signals then keep their default action.
    bool isInstalled() const { return notifier_ != nullptr; }

  private:
    void drain();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace drovane
