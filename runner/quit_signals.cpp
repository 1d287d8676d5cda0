/*
 * Converts SIGTERM, SIGHUP and SIGINT into a Qt signal. The handler writes the signal number as
 * one byte into a socket pair. A socket notifier on the other end reads it in the event loop and
 * emits quitRequested. The pair and the received flag are file-level, so one instance at a time
 * can use them.
 */
#include "quit_signals.h"

#include "core/logging.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace cadro {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
const int ending[] = {SIGTERM, SIGHUP, SIGINT};

} // namespace

QuitSignals::QuitSignals()
{
    // Without the pair no handler is installed, so the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qCWarning(lcApp) << "Cannot watch for the signals that end the program; they end it on the spot";
        return;
    }
    _notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char signal = 0;
        if (::read(g_pipe[1], &signal, 1) != 1)
            return;
        qCInfo(lcApp) << "Quitting on signal" << int(signal);
        emit quitRequested();
    });
    struct sigaction action = {};
    action.sa_handler = &QuitSignals::handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the handler resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (const int signal : ending)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    for (const int signal : ending)
        std::signal(signal, SIG_DFL);
    for (int &end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void QuitSignals::handle(int signal)
{
    // Only what is safe in a signal handler: a second signal ends the program as it would have.
    if (g_received) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_received = 1;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

} // namespace cadro
