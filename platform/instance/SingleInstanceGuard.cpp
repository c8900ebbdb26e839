#include "SingleInstanceGuard.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtDebug>

namespace {
const QByteArray ActivateMessage = "activate\n";

QString instanceFolder(const QString &given)
{
    if (!given.isEmpty())
        return given;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &key, const QString &folderPath, QObject *parent)
    : QObject(parent),
      key(key),
      folder(instanceFolder(folderPath)),
      lock(QDir(folder).filePath(key + QStringLiteral(".lock")))
{
    // Only a dead owner makes the lock stale, never its age: the lock is held
    // for the whole run.
    lock.setStaleLockTime(0);
    connect(&server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    server.close();
    if (primary)
        lock.unlock();
}

QString SingleInstanceGuard::lockFilePath() const { return QDir(folder).filePath(key + QStringLiteral(".lock")); }
QString SingleInstanceGuard::socketPath() const { return QDir(folder).filePath(key + QStringLiteral(".socket")); }

bool SingleInstanceGuard::tryAcquire()
{
    if (primary)
        return true;
    QDir().mkpath(folder);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::PermissionError || lock.error() == QLockFile::UnknownError)
            qWarning() << "single instance: cannot create" << lockFilePath();
        return false;
    }
    primary = true;
    // We own the lock, so a socket file left behind belongs to a dead instance.
    QLocalServer::removeServer(socketPath());
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketPath()))
        qWarning() << "single instance: cannot listen on" << socketPath() << server.errorString();
    return true;
}

bool SingleInstanceGuard::notifyPrimary(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ActivateMessage);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket *socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request exists; anything else is ignored.
            if (socket->canReadLine() && socket->readLine(64) == ActivateMessage)
                emit activationRequested();
            socket->disconnectFromServer();
        });
    }
}
