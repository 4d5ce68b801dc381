#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns the signals that end a desktop program (SIGTERM from a logout, `systemctl --user stop`
// or `kill`; SIGINT from Ctrl+C; SIGHUP from a closed terminal) into a call on the main event
// loop, so that the program ends as its own quit command ends it, instead of at once.
//
// The signal handler only writes the signal's number into one end of a socket pair; a socket
// notifier on the other end runs `onSignal` once the event loop gets to it, once for every
// signal received (several may be read in one round). A signal that arrives before the event
// loop runs waits for it.
//
// One at a time per process (a second throws std::logic_error). The handlers stay installed
// until it is destroyed; the default actions come back then. Needs a QCoreApplication. Main
// thread only.
class TerminationSignals {
public:
    using Handler = std::function<void(int signalNumber)>;

    explicit TerminationSignals(Handler onSignal);
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // SIGTERM, SIGINT and SIGHUP.
    static const int kSignals[3];

private:
    void readSignals();

    Handler m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
