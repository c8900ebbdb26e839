/*
 * Carries a signal from the handler to the event loop as one byte, written to fds[0] and read from
 * fds[1] by a notifier.
 */
#include "SignalWatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Static because a signal handler receives no object pointer.
int SignalWatcher::fds[2] = {-1, -1};

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    // On failure no handler is installed and notifier stays null, which isValid() reports.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char signalNumber = 0;
        if (::read(fds[1], &signalNumber, 1) == 1)
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &SignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void SignalWatcher::handle(int signal)
{
    // The handler keeps to write(), which POSIX allows in signal context; Qt calls are not.
    const char signalNumber = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(fds[0], &signalNumber, 1);
}
