#pragma once
// Quits the application on SIGINT or SIGTERM. The signal handler only writes
// to a socket pair; the quit happens on the event loop.

#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    bool isValid() const { return notifier != nullptr; }

private:
    static void handle(int signal);
    static int fds[2];
    QSocketNotifier *notifier = nullptr;
};
