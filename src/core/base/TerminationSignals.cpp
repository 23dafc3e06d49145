/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on the event loop. block() masks them, and install()
 * opens a non-blocking signalfd for them once, with a socket notifier that reads one siginfo per
 * wake-up and passes its number to the stored handler. uninstall() undoes both and unmasks them,
 * and endAs() re-raises a signal with its default action and unmasked. The descriptor, notifier
 * and handler are file-scope state shared by these calls, so a second install() only replaces the
 * handler.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/signalfd.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

// -1 means no signalfd is open; install() and uninstall() test it so each opens or closes the
// descriptor at most once.
int signalFd = -1;
QSocketNotifier *notifier = nullptr;
std::function<void(int)> handler;

sigset_t watched()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void received()
{
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so a failed or short read means nothing was pending and no
    // handler is called.
    if (::read(signalFd, &info, sizeof info) != ssize_t(sizeof info))
        return;
    if (handler)
        handler(int(info.ssi_signo));
}

} // namespace

void block()
{
    const sigset_t set = watched();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void install(std::function<void(int signal)> onSignal)
{
    block();
    handler = std::move(onSignal);
    // On a repeated install() only the handler changes; the descriptor and notifier already in
    // place are kept.
    if (signalFd >= 0)
        return;
    const sigset_t set = watched();
    signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("Tavermoss: the termination signals cannot be handled");
        return;
    }
    notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { received(); });
}

void uninstall()
{
    if (signalFd >= 0) {
        delete notifier;
        notifier = nullptr;
        ::close(signalFd);
        signalFd = -1;
    }
    handler = nullptr;
    const sigset_t set = watched();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void unblockInChild()
{
    const sigset_t set = watched();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void endAs(int signal)
{
    // The action goes back to default before the signal is unblocked, so raise() ends the process
    // instead of running some handler.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached for the three signals, whose default action ends the process.
    std::_Exit(128 + signal);
}

const char *name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "another signal";
    }
}

} // namespace TerminationSignals
