/*
 * Works as a self-pipe: the handler writes one byte per signal to a non-blocking pipe, and a
 * QSocketNotifier on the read end calls drain, which runs onSignal once for each byte read. The
 * pipe ends are file-level state shared by the handler and the single instance.
 */
#include "Platform/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace drovane {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};
int pipeEnds[2] = {-1, -1};  // the handler's only state: it may touch nothing else

extern "C" void wake(int) {
    // write may change errno; restoring it leaves errno unchanged for the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up that the event loop has yet to read.
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void closePipe() {
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // An open read end means another instance holds the pipe, so this one stays uninstalled, with
    // notifier_ null.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            // On a partial failure both signals go back to the default, so neither is left writing
            // to a closed pipe.
            for (int installed : handledSignals) ::signal(installed, SIG_DFL);
            closePipe();
            return;
        }
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    for (int signal : handledSignals) ::signal(signal, SIG_DFL);
    delete notifier_;
    closePipe();
}

void QuitSignals::drain() {
    char bytes[16];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i) onSignal_();
}

}  // namespace drovane
