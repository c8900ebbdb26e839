#pragma once
// Stands in for the Windows named shared-memory segment that keeps one
// program instance per user: a lock file that the kernel releases with the
// process (a crashed instance never locks the next start out), and a local
// socket through which a second start asks the first to come forward.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and the socket; both live in the user's runtime
    // folder (or `folder` when given, for tests).
    explicit SingleInstanceGuard(const QString &key, const QString &folder = QString(),
                                 QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock. True for the first instance, which then listens for
    // later starts; false when another live process holds it.
    bool tryAcquire();
    bool isPrimary() const { return primary; }

    // From a second instance: asks the first one to bring its window forward.
    // Returns whether the request was delivered (false when the first
    // instance does not listen yet).
    bool notifyPrimary(int timeoutMs = 1000);

    QString lockFilePath() const;
    QString socketPath() const;

signals:
    // A later start asked this (first) instance to come forward.
    void activationRequested();

private:
    void onNewConnection();

    QString key;
    QString folder;
    QLockFile lock;
    QLocalServer server;
    bool primary = false;
};
