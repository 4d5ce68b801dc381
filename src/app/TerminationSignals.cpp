#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read on the main thread; -1 while none is installed.
int s_pair[2] = {-1, -1};

void writeSignal(int signalNumber) {
    // Only async-signal-safe calls here; errno belongs to the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pair[0], &number, 1);
    errno = savedErrno;
}

}  // namespace

const int TerminationSignals::kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

TerminationSignals::TerminationSignals(Handler onSignal) : m_onSignal(std::move(onSignal)) {
    if (s_pair[0] != -1) {
        throw std::logic_error("TerminationSignals: already installed");
    }
    // Non-blocking both ways: a handler never waits on a full socket (the main thread reads
    // behind), and a read finds the end of what was written.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pair) != 0) {
        s_pair[0] = s_pair[1] = -1;
        throw std::runtime_error("TerminationSignals: no socket pair");
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pair[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readSignals(); });

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the program ends through its event loop, not through a
    // failed call somewhere.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    m_notifier.reset();
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
}

void TerminationSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(s_pair[1], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            m_onSignal(numbers[i]);
        }
    }
}
